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
