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
