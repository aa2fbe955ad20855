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

# tavrel_autogen_follows_sources(target sources...): the libraries take their sources from a
# glob, and CMake 3.25's Ninja rule for AUTOMOC only re-runs when a file it saw last time
# changed, so a header added since (a new QObject) would never be moc'ed and the library would
# link without its meta-objects. When the source list differs from the one of the last
# configure, the autogen stamp is removed and the next build runs moc over the whole list.
function(tavrel_autogen_follows_sources target)
  string(SHA256 list_hash "${ARGN}")
  set(stamp_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha256)
  if(EXISTS ${stamp_file})
    file(READ ${stamp_file} previous)
  else()
    set(previous "")
  endif()
  if(NOT previous STREQUAL list_hash)
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    file(WRITE ${stamp_file} "${list_hash}")
  endif()
endfunction()

# tavrel_bind_data_locally(target...): the library's own type information and virtual tables
# are bound inside it at link time (cmake/dynamic_list.cmake), as its functions already are:
# thousands fewer symbols for the dynamic loader to look up when the program opens it.
# (Called where the library is made; the fuzzing build links as usual.)
function(tavrel_bind_data_locally)
  if(TAVREL_FUZZ)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    set(list ${CMAKE_BINARY_DIR}/dynamic-lists/${target}.list)
    add_custom_command(TARGET ${target} PRE_LINK
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUT=${list} "-DOBJECTS=$<TARGET_OBJECTS:${target}>"
              -P ${PROJECT_SOURCE_DIR}/cmake/dynamic_list.cmake
      VERBATIM)
    target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list}")
    set_target_properties(${target} PROPERTIES TAVREL_DYNAMIC_LIST ON)
  endforeach()
endfunction()
