# The panel menus' commands on Linux: the connection editor opening the adapter's connection, asked
# of a NetworkManager of the tests' own on a stand-in system bus.
if(BUILD_TESTING AND TARGET GTest::gtest)
  find_program(PV_DBUS_DAEMON dbus-daemon REQUIRED)
  add_executable(network_tool_tests
    tests/linux/test_network_tool_connection.cpp tests/linux/fake_network_manager.cpp
    tests/linux/bus_daemon.cpp tests/linux/bus_test_support.cpp)
  target_include_directories(network_tool_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/linux)
  target_link_libraries(network_tool_tests PRIVATE pv_linux GTest::gtest GTest::gtest_main)
  target_compile_definitions(network_tool_tests PRIVATE
    PV_DBUS_DAEMON="${PV_DBUS_DAEMON}"
    PV_TEST_BUS_CONFIG="${CMAKE_SOURCE_DIR}/tests/linux/test_bus.conf")
  pv_defaults(network_tool_tests)
  gtest_discover_tests(network_tool_tests DISCOVERY_TIMEOUT 60 TEST_LIST PV_NETWORK_TOOL_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/network_tool_tests_labels.cmake
    "set_tests_properties(\${PV_NETWORK_TOOL_TESTS} PROPERTIES LABELS \"native;linux\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/network_tool_tests_labels.cmake)
endif()

# The program's menu in a real panel under Xvfb (on a display of 190-209): its icon clicked, the menu's
# window found and shot.
if(BUILD_TESTING)
  add_test(NAME real_panel_pulsivo_menu
    COMMAND ${CMAKE_SOURCE_DIR}/tests/linux/real_panel_test.sh $<TARGET_FILE:pulsivo> --tray)
  set_tests_properties(real_panel_pulsivo_menu PROPERTIES LABELS "native;linux" TIMEOUT 120
    ENVIRONMENT "PV_PANEL_SHOT=${CMAKE_BINARY_DIR}/panel-shots/pulsivo-menu-panel.png;PV_PANEL_MENU_SHOT=${CMAKE_BINARY_DIR}/panel-shots/pulsivo-menu.png;PV_PANEL_COLOURS=2E3A47;PV_PANEL_BLOCK=8;PV_PANEL_WAIT=30;PV_PANEL_DISPLAYS=190-209;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/panel-shots/menu-config")
endif()
