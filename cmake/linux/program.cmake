# The Linux program's own pieces of the backend (icons, hidden windows, the panel, the instance
# name), the composition in src/linuxapp, the executable `pulsivo`, and their tests.

# The program's icon, built in from its Windows icon file (read by app_icon.cpp's parser).
set(PV_APP_ICON_FILE ${CMAKE_SOURCE_DIR}/src/win32app/res/pulsivo.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PV_APP_ICON_FILE})
file(READ ${PV_APP_ICON_FILE} PV_APP_ICON_HEX HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," PV_APP_ICON_BYTES "${PV_APP_ICON_HEX}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/app_icon_data.cpp CONTENT
"// Generated from src/win32app/res/pulsivo.ico by cmake/linux/program.cmake.
#include \"platform/linux/app_icon.h\"

namespace pv::linuxsys {
namespace {
constexpr std::uint8_t kIconFile[] = {${PV_APP_ICON_BYTES}};
}
std::span<const std::uint8_t> AppIconFile() { return kIconFile; }
}  // namespace pv::linuxsys
" @ONLY)
target_sources(pv_linux PRIVATE ${CMAKE_BINARY_DIR}/generated/app_icon_data.cpp)
target_link_libraries(pv_linux PUBLIC pv_platform)

if(BUILD_TESTING AND TARGET GTest::gtest)
  add_executable(linux_program_tests
    tests/linux/bus_test_support.cpp tests/linux/fake_watcher.cpp tests/linux/private_bus_main.cpp
    tests/linux/test_linux_icons.cpp tests/linux/test_hidden_windows.cpp tests/linux/test_panel_items.cpp)
  target_include_directories(linux_program_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(linux_program_tests PRIVATE pv_linux pv_platform GTest::gtest GTest::gmock)
  target_compile_definitions(linux_program_tests PRIVATE PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  pv_defaults(linux_program_tests)
  add_test(NAME linux_program
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:linux_program_tests> --private-session-bus)
  set_tests_properties(linux_program PROPERTIES LABELS "native;linux" TIMEOUT 120)
endif()

# The program: the units over the Linux backend, composed in src/linuxapp. PNG pictures are read
# with libspng.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
file(GLOB PV_LINUXAPP_SOURCES CONFIGURE_DEPENDS src/linuxapp/*.cpp)
list(FILTER PV_LINUXAPP_SOURCES EXCLUDE REGEX "/(command_line|single_instance|session_events)\\.cpp$")
add_executable(pulsivo ${PV_LINUXAPP_SOURCES} src/platform/native/png_spng.cpp)
target_link_libraries(pulsivo PRIVATE ${PV_UNIT_LIBRARIES} pv_linuxapp_session pv_linux pv_platform PkgConfig::SPNG)
pv_defaults(pulsivo)

# The icon sets and the language file beside the executable, as in the installed layout's data folder.
add_custom_target(pv_linux_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/data -DDST=${CMAKE_BINARY_DIR}/bin
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyData.cmake
  COMMENT "Copying IconSets and PvoLangs.ini beside pulsivo")
add_dependencies(pulsivo pv_linux_data)

include(GNUInstallDirs)
install(TARGETS pulsivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/IconSets DESTINATION ${CMAKE_INSTALL_DATADIR}/pulsivo)
install(FILES ${CMAKE_SOURCE_DIR}/data/PvoLangs.ini DESTINATION ${CMAKE_INSTALL_DATADIR}/pulsivo)

# The real program end to end: on a private session bus with a watcher of the tests, a veth pair of
# the tests' own, stand-in network tools on PATH.
if(BUILD_TESTING AND TARGET GTest::gtest)
  find_program(PV_DBUS_DAEMON dbus-daemon REQUIRED)
  add_executable(linux_e2e_tests
    tests/linux/bus_test_support.cpp tests/linux/fake_watcher.cpp tests/linux/private_bus_main.cpp
    tests/linux/pulsivo_process.cpp tests/linux/bus_daemon.cpp tests/linux/fake_logind.cpp
    tests/linux/fake_notification_server.cpp tests/linux/fake_portal.cpp tests/linux/x_display.cpp tests/linux/test_pulsivo_e2e.cpp)
  target_include_directories(linux_e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(linux_e2e_tests PRIVATE pv_linux pv_platform PkgConfig::SPNG GTest::gtest)
  target_compile_definitions(linux_e2e_tests PRIVATE PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    PV_PULSIVO_EXE="$<TARGET_FILE:pulsivo>" PV_DBUS_DAEMON="${PV_DBUS_DAEMON}"
    PV_TEST_BUS_CONFIG="${CMAKE_SOURCE_DIR}/tests/linux/test_bus.conf"
    PV_GTK_LSAN_SUPPRESSIONS="${CMAKE_SOURCE_DIR}/tests/linux/gtk.lsan.supp")
  add_dependencies(linux_e2e_tests pulsivo pulsivo-settings-gtk)
  pv_defaults(linux_e2e_tests)
  add_test(NAME linux_e2e
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:linux_e2e_tests> --private-session-bus)
  set_tests_properties(linux_e2e PROPERTIES LABELS "native;linux" TIMEOUT 600)
endif()

# The program's icon in a real panel under Xvfb: its picture's slate square found on a screenshot (the
# earth of the internet pictures, on a machine with a default route, covers a corner of it).
if(BUILD_TESTING)
  add_test(NAME real_panel_pulsivo
    COMMAND ${CMAKE_SOURCE_DIR}/tests/linux/real_panel_test.sh $<TARGET_FILE:pulsivo> --tray)
  set_tests_properties(real_panel_pulsivo PROPERTIES LABELS "linux;panel" TIMEOUT 120
    ENVIRONMENT "PV_PANEL_SHOT=${CMAKE_BINARY_DIR}/panel-shots/pulsivo.png;PV_PANEL_COLOURS=2E3A47;PV_PANEL_BLOCK=8;PV_PANEL_WAIT=30;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/panel-shots/config")
endif()
