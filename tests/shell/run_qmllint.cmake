# Lints the QML files of Tavrel.App as they sit in the built module; fails on any warning.
# One warning is the system's and not ours: Debian's Qt5Compat.GraphicalEffects ships without
# the type description of its private part, and the first file that imports the module gets
# "Warnings occurred while importing" for it (and a failing exit status).
file(GLOB files ${MODULE_DIR}/Tavrel/App/*.qml)
if(NOT files)
  message(FATAL_ERROR "no QML files under ${MODULE_DIR}/Tavrel/App: build tavrel_app_lib first")
endif()
execute_process(COMMAND ${QMLLINT} -I ${MODULE_DIR} ${files}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(out OR err)
  message("${out}${err}")
endif()
set(ours "${err}")
string(REGEX REPLACE "Warning: [^\n]*: Warnings occurred while importing module \"Qt5Compat.GraphicalEffects\":" "" ours "${ours}")
string(REGEX REPLACE "Warning: QML types file does not exist: [^\n]*/Qt5Compat/GraphicalEffects/private/plugins.qmltypes" "" ours "${ours}")
if(ours MATCHES "Warning|Error")
  message(FATAL_ERROR "qmllint found problems")
endif()
if(NOT rc EQUAL 0 AND ours STREQUAL err)
  message(FATAL_ERROR "qmllint failed (status ${rc})")
endif()
