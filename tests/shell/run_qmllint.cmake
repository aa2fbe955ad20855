# Lints the QML files of Tavrel.App as they sit in the built module; fails on any warning.
file(GLOB files ${MODULE_DIR}/Tavrel/App/*.qml)
if(NOT files)
  message(FATAL_ERROR "no QML files under ${MODULE_DIR}/Tavrel/App: build tavrel_app_lib first")
endif()
execute_process(COMMAND ${QMLLINT} -I ${MODULE_DIR} ${files}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(out OR err)
  message("${out}${err}")
endif()
if(NOT rc EQUAL 0 OR err MATCHES "Warning|Error")
  message(FATAL_ERROR "qmllint found problems")
endif()
