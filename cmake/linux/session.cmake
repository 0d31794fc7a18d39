# The Linux program's command line, its single instance on the session bus and the session's
# events (Unix signals, the session bus, logind), and their tests.
add_library(pv_linuxapp_session STATIC
  src/linuxapp/command_line.cpp src/linuxapp/single_instance.cpp src/linuxapp/session_events.cpp)
target_include_directories(pv_linuxapp_session PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(pv_linuxapp_session PUBLIC pv_platform PkgConfig::GIO)
pv_defaults(pv_linuxapp_session)

if(BUILD_TESTING)
  add_executable(command_line_tests tests/linux/test_command_line.cpp)
  target_link_libraries(command_line_tests PRIVATE pv_linuxapp_session GTest::gtest GTest::gtest_main)
  pv_defaults(command_line_tests)
  add_test(NAME linuxapp_command_line COMMAND command_line_tests)
  set_tests_properties(linuxapp_command_line PROPERTIES LABELS "native;linux")

  # A second start of the program, as main makes it: the instance tests run it beside a first one.
  add_executable(second_instance_probe tests/linux/second_instance_probe.cpp)
  target_link_libraries(second_instance_probe PRIVATE pv_linuxapp_session)
  pv_defaults(second_instance_probe)

  find_program(PV_DBUS_DAEMON dbus-daemon REQUIRED)
  add_executable(session_tests
    tests/linux/bus_test_support.cpp tests/linux/private_bus_main.cpp tests/linux/bus_daemon.cpp
    tests/linux/fake_logind.cpp tests/linux/test_single_instance.cpp tests/linux/test_session_events.cpp)
  target_include_directories(session_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(session_tests PRIVATE pv_linuxapp_session pv_linux GTest::gtest GTest::gmock)
  target_compile_definitions(session_tests PRIVATE
    PV_SECOND_INSTANCE_PROBE="$<TARGET_FILE:second_instance_probe>"
    PV_DBUS_DAEMON="${PV_DBUS_DAEMON}"
    PV_TEST_BUS_CONFIG="${CMAKE_SOURCE_DIR}/tests/linux/test_bus.conf")
  add_dependencies(session_tests second_instance_probe)
  pv_defaults(session_tests)
  # Own session bus from dbus-run-session; the stand-in system buses are started by the tests.
  add_test(NAME linuxapp_session
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:session_tests> --private-session-bus)
  set_tests_properties(linuxapp_session PROPERTIES LABELS "native;linux" TIMEOUT 120)
endif()
