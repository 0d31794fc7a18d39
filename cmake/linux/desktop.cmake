# The desktop's colour scheme and its notifications (both part of pv_linux), and their tests, run
# on a private session bus with a fake settings portal and a fake notification server.
if(BUILD_TESTING)
  add_executable(desktop_tests
    tests/linux/bus_test_support.cpp tests/linux/private_bus_main.cpp tests/linux/temp_tree.cpp
    tests/linux/fake_portal.cpp tests/linux/fake_notification_server.cpp
    tests/linux/test_desktop_scheme.cpp tests/linux/test_notifications.cpp)
  target_include_directories(desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(desktop_tests PRIVATE pv_linux GTest::gtest GTest::gmock)
  pv_defaults(desktop_tests)
  add_test(NAME linux_desktop
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:desktop_tests> --private-session-bus)
  set_tests_properties(linux_desktop PROPERTIES LABELS "native;linux" TIMEOUT 120)
endif()

# GTK's settings file, the portal's values and the notification texts come from outside: fuzzed.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_desktop_inputs tests/fuzz/linux/fuzz_desktop_inputs.cpp
    src/platform/linux/desktop_scheme.cpp src/platform/linux/notifications.cpp src/platform/linux/xdg_folders.cpp)
  target_include_directories(fuzz_desktop_inputs PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_desktop_inputs PRIVATE PkgConfig::GIO)
  target_compile_options(fuzz_desktop_inputs PRIVATE -O3 -fsanitize=fuzzer)
  target_link_options(fuzz_desktop_inputs PRIVATE -fsanitize=fuzzer)
  pv_defaults(fuzz_desktop_inputs)
  set(PV_DESKTOP_INPUTS_SCRATCH ${CMAKE_BINARY_DIR}/fuzz-scratch/fuzz_desktop_inputs)
  file(MAKE_DIRECTORY ${PV_DESKTOP_INPUTS_SCRATCH})
  add_test(NAME fuzz_desktop_inputs COMMAND fuzz_desktop_inputs -runs=20000 -max_len=4096 ${PV_DESKTOP_INPUTS_SCRATCH})
  set_tests_properties(fuzz_desktop_inputs PROPERTIES LABELS "native;fuzz;linux")
endif()
