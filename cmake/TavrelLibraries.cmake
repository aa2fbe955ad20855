# tavrel_precompile_headers(target): the heavy headers nearly every file of a library includes
# (Qt's core types, QCoro's task, the JSON library) compiled once per library.
function(tavrel_precompile_headers target)
  target_precompile_headers(${target} PRIVATE
    <QString> <QStringList> <QVariant> <QVariantMap> <QObject> <QPointer> <QUrl>
    <memory> <functional> <optional> <expected> <string> <vector> <map>
    <qcoro/qcorotask.h> <nlohmann/json.hpp> ${ARGN})
endfunction()

# tavrel_layer_library(target): a layer's shared library, in bin/data/ beside the application
# library, finding its neighbours there.
function(tavrel_layer_library target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${TAVREL_DATA_DIR}
    BUILD_RPATH "$ORIGIN;$ORIGIN/..")
endfunction()
