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

# The real program's panel menu in the language of its options, read as a host reads it; an adapter's
# commands opening its connection (a veth pair of the test's own, a fake NetworkManager).
if(BUILD_TESTING AND TARGET GTest::gtest)
  add_executable(linux_menu_e2e_tests
    tests/linux/bus_test_support.cpp tests/linux/fake_watcher.cpp tests/linux/private_bus_main.cpp
    tests/linux/pulsivo_process.cpp tests/linux/menu_layout_reader.cpp tests/linux/test_pulsivo_menu_layout.cpp
    tests/linux/bus_daemon.cpp tests/linux/fake_network_manager.cpp)
  target_include_directories(linux_menu_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(linux_menu_e2e_tests PRIVATE pv_linux pv_platform GTest::gtest)
  target_compile_definitions(linux_menu_e2e_tests PRIVATE PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PV_PULSIVO_EXE="$<TARGET_FILE:pulsivo>" PV_DBUS_DAEMON="${PV_DBUS_DAEMON}"
    PV_TEST_BUS_CONFIG="${CMAKE_SOURCE_DIR}/tests/linux/test_bus.conf")
  add_dependencies(linux_menu_e2e_tests pulsivo)
  pv_defaults(linux_menu_e2e_tests)
  add_test(NAME linux_menu_e2e
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:linux_menu_e2e_tests> --private-session-bus)
  set_tests_properties(linux_menu_e2e PROPERTIES LABELS "native;linux" TIMEOUT 300)
endif()

# The program composed in the test as pulsivo composes it: a language switch from the settings
# window's menu relabels the panel menu as one change of its layout.
if(BUILD_TESTING AND TARGET GTest::gtest)
  add_executable(panel_menus_language_tests
    tests/linux/bus_test_support.cpp tests/linux/fake_watcher.cpp tests/linux/private_bus_main.cpp
    tests/linux/pulsivo_process.cpp tests/linux/menu_layout_reader.cpp tests/linux/test_panel_menus_language.cpp
    src/linuxapp/panel_view.cpp src/linuxapp/settings_window_loader.cpp src/linuxapp/panel_menus.cpp
    src/platform/native/png_spng.cpp)
  target_include_directories(panel_menus_language_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/linux)
  target_link_libraries(panel_menus_language_tests PRIVATE
    ${PV_UNIT_LIBRARIES} pv_linux pv_platform PkgConfig::SPNG GTest::gtest ${CMAKE_DL_LIBS})
  target_compile_definitions(panel_menus_language_tests PRIVATE PV_PULSIVO_EXE="$<TARGET_FILE:pulsivo>")
  add_dependencies(panel_menus_language_tests pv_linux_data)
  pv_defaults(panel_menus_language_tests)
  add_test(NAME linux_panel_menus_language
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:panel_menus_language_tests> --private-session-bus)
  set_tests_properties(linux_panel_menus_language PROPERTIES LABELS "native;linux" TIMEOUT 120)
endif()
