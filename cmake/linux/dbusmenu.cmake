# Panel items' menus over com.canonical.dbusmenu: the module is part of pv_linux (every
# src/platform/linux source is); its menu pictures are PNG files written with zlib. The tests play
# the panel's host on a private session bus and read the pictures back with libspng.
find_package(ZLIB REQUIRED)
target_link_libraries(pv_linux PUBLIC ZLIB::ZLIB)

if(BUILD_TESTING)
  pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
  add_executable(dbus_menu_tests
    tests/linux/bus_test_support.cpp tests/linux/private_bus_main.cpp tests/linux/test_dbus_menu.cpp)
  target_include_directories(dbus_menu_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(dbus_menu_tests PRIVATE pv_linux PkgConfig::SPNG GTest::gtest GTest::gmock)
  pv_defaults(dbus_menu_tests)
  add_test(NAME dbus_menu
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:dbus_menu_tests> --private-session-bus)
  set_tests_properties(dbus_menu PROPERTIES LABELS "native;linux" TIMEOUT 120)
endif()
