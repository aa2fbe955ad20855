# tavrel_add_test(NAME name SOURCES ... LIBS ... [KIND unit|e2e] [LABELS ...])
# One QtTest executable registered with CTest; runs on the offscreen platform.
#
# KIND says what running it takes, and is its first label:
#   unit  in-process: starts no other process and listens on no fixed port (the default;
#         `ctest -L unit` is the quick loop, safe beside another checkout's run)
#   e2e   starts real processes (the program, a stand-in, the helper, a shell) or listens on
#         a fixed loopback port: run it inside a network namespace of its own
# Tests registered by hand carry `xvfb` (needs an X server) or `wine` (the Windows layer,
# under build/mingw) instead. LABELS add the area (api, vpn, ...) and what it needs (backend).
enable_testing()

# Test programs are read in a debugger less than the code they test: line tables suffice for
# their backtraces, and keep the build folder and its time small.
function(tavrel_test_build_options target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:Debug>:-g1>)
endfunction()

# Under the sanitizer build, a report in a child process (the program, a stand-in, the helper)
# leaves the test's own exit code alone; the test forwards the child's stderr, so the report's
# summary line in the output fails the test instead. Set once per folder, when the folder's list
# is read to its end, on every test it registers.
function(tavrel_fail_on_sanitizer_reports)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES
      FAIL_REGULAR_EXPRESSION "SUMMARY: (AddressSanitizer|UndefinedBehaviorSanitizer|LeakSanitizer):")
  endif()
endfunction()

# The sanitizers run a test two to three times slower (more on a loaded machine): the limit of
# the test preset's run, 300 s, holds there instead of the plain build's 120 s.
set(TAVREL_TEST_TIMEOUT 120)
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(TAVREL_TEST_TIMEOUT 300)
endif()

# Runs that listen on the program's fixed loopback ports (the helper's and the engine proxy's) go
# side by side where the machine lets a test make a network namespace of its own: each then runs
# in one (tests/support/own_network). Elsewhere they take turns under one lock.
option(TAVREL_TEST_OWN_NETWORK "Run each test on the fixed ports in a network namespace of its own where possible" ON)
set(TAVREL_FIXED_PORTS_LAUNCHER "")
if(TAVREL_TEST_OWN_NETWORK)
  execute_process(COMMAND ${PROJECT_SOURCE_DIR}/tests/support/own_network true
    RESULT_VARIABLE own_network_result OUTPUT_QUIET ERROR_QUIET)
  if(own_network_result EQUAL 0)
    set(TAVREL_FIXED_PORTS_LAUNCHER ${PROJECT_SOURCE_DIR}/tests/support/own_network)
  endif()
endif()
if(TAVREL_FIXED_PORTS_LAUNCHER)
  message(STATUS "Tests on the fixed ports: side by side, each in a network namespace of its own")
else()
  message(STATUS "Tests on the fixed ports: one at a time (no network namespace can be made here)")
endif()

# add_test(NAME name COMMAND ...) for a run on the fixed ports: in its own namespace, or under
# the lock. COMMAND names executables by path ($<TARGET_FILE:...>).
function(tavrel_add_fixed_ports_test)
  cmake_parse_arguments(T "" "NAME" "COMMAND" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${TAVREL_FIXED_PORTS_LAUNCHER} ${T_COMMAND})
  if(NOT TAVREL_FIXED_PORTS_LAUNCHER)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK tavrel_fixed_ports)
  endif()
endfunction()

# What every test on a virtual X display (xvfb-run) runs with. Such a display comes without a
# D-Bus session bus, and on xcb Qt's accessibility bridge asks for the session bus as the first
# item of a window is laid out. With no address set, libdbus "autolaunches" a bus: it forks the
# many-threaded test process, and under AddressSanitizer the child can start with the
# sanitizer's allocator locked by another thread, spin on that lock for ever and leave the
# test's main thread waiting in QDBusConnection::sessionBus() until the run's limit (seen about
# once in ten web-engine starts on a busy machine). An address that cannot be reached ends that
# at once: no bus, no fork, nothing the tests use.
set(TAVREL_XVFB_ENV "QT_QPA_PLATFORM=xcb" "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null/no-session-bus")

set(TAVREL_TEST_KINDS unit e2e xvfb wine)
function(tavrel_add_test)
  cmake_parse_arguments(T "FIXED_PORTS" "NAME;KIND" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_KIND)
    set(T_KIND unit)
  endif()
  if(NOT T_KIND IN_LIST TAVREL_TEST_KINDS)
    message(FATAL_ERROR "${T_NAME}: KIND must be one of ${TAVREL_TEST_KINDS}, not ${T_KIND}")
  endif()
  foreach(label ${T_LABELS})
    if(label IN_LIST TAVREL_TEST_KINDS)
      message(FATAL_ERROR "${T_NAME}: '${label}' is a kind of test; give it as KIND, not among LABELS")
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  tavrel_test_build_options(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # A suite's own sample files sit in its fixtures/ folder; tests/support/fixture.h reads them.
  target_compile_definitions(${T_NAME} PRIVATE TAVREL_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures")
  if(T_FIXED_PORTS)
    tavrel_add_fixed_ports_test(NAME ${T_NAME} COMMAND $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
    cmake_language(DEFER GET_CALL tavrel_sanitizer_reports deferred)
    if(NOT deferred)
      cmake_language(DEFER ID tavrel_sanitizer_reports CALL tavrel_fail_on_sanitizer_reports)
    endif()
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS "${T_KIND};${T_LABELS}"
    TIMEOUT ${TAVREL_TEST_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# The real program in the test's own process, driven by clicks against the stand-ins. Built into
# bin/ beside the program, so that it finds data/ and the helper exactly as the program does.
# Such runs listen on the engine's proxy port and the helper's port (see tavrel_add_fixed_ports_test).
# A TIMEOUT below the build's own limit (the sanitizers' 300 s) is raised to it.
function(tavrel_add_program_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  tavrel_add_test(NAME ${T_NAME} FIXED_PORTS SOURCES ${T_SOURCES}
    LIBS tavrel_host_lib tavrel_base Qt6::Network QCoro6::Core nlohmann_json::nlohmann_json ${T_LIBS} KIND e2e LABELS ${T_LABELS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TAVREL_BIN_DIR} BUILD_RPATH "$ORIGIN")
  target_compile_definitions(${T_NAME} PRIVATE TAVREL_BACKEND_EXE="$<TARGET_FILE:tavrel-backend>")
  add_dependencies(${T_NAME} Tavrel app TavrelCli tavrel-backend core)
  set(timeout ${TAVREL_TEST_TIMEOUT})
  if(T_TIMEOUT AND T_TIMEOUT GREATER timeout)
    set(timeout ${T_TIMEOUT})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${timeout})
  # QtTest's own watchdog (five minutes) would otherwise end a long run of the program's
  # functions before CTest's limit does; the limit above is the one that holds.
  math(EXPR watchdog_ms "${timeout} * 1000")
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${watchdog_ms}")
endfunction()
