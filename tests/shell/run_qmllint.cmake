# Lints the QML files of Tavrel.App and of Tavrel.WebView (the web-view windows' pages) as they
# sit in the built modules; fails on any warning.
# One warning is the system's and not ours: Debian's Qt5Compat.GraphicalEffects ships without
# the type description of its private part, and the first file that imports the module gets
# "Warnings occurred while importing" for it (and a failing exit status). Another is Debian's
# QtWebChannel type description (made by qmlplugindump), whose type revision disagrees with its
# export version: the first file that imports QtWebEngine, which depends on it, gets "Warnings
# occurred while importing base modules" for it.
file(GLOB files ${MODULE_DIR}/Tavrel/App/*.qml)
if(NOT files)
  message(FATAL_ERROR "no QML files under ${MODULE_DIR}/Tavrel/App: build tavrel_app_lib first")
endif()
file(GLOB webview_files ${MODULE_DIR}/Tavrel/WebView/*.qml)
if(NOT webview_files)
  message(FATAL_ERROR "no QML files under ${MODULE_DIR}/Tavrel/WebView: build tavrel_webview first")
endif()
list(APPEND files ${webview_files})
execute_process(COMMAND ${QMLLINT} -I ${MODULE_DIR} ${files}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(out OR err)
  message("${out}${err}")
endif()
set(ours "${err}")
string(REGEX REPLACE "Warning: [^\n]*: Warnings occurred while importing module \"Qt5Compat.GraphicalEffects\":" "" ours "${ours}")
string(REGEX REPLACE "Warning: QML types file does not exist: [^\n]*/Qt5Compat/GraphicalEffects/private/plugins.qmltypes" "" ours "${ours}")
string(REGEX REPLACE "Warning: [^\n]*: Warnings occurred while importing base modules:\n---\nWarning: [^\n]*/QtWebChannel/plugins.qmltypes:[0-9:]+ Meta object revision and export version differ.\nRevision 0 corresponds to version 0.0; it should be 1.0.\n\n---" "" ours "${ours}")
if(ours MATCHES "Warning|Error")
  message(FATAL_ERROR "qmllint found problems")
endif()
if(NOT rc EQUAL 0 AND ours STREQUAL err)
  message(FATAL_ERROR "qmllint failed (status ${rc})")
endif()
