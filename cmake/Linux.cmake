# The Linux backend: the services a Linux program needs (panel icons over the session bus), and
# their tests, run on a private session bus of their own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

file(GLOB PV_LINUX_SOURCES CONFIGURE_DEPENDS src/platform/linux/*.cpp)
add_library(pv_linux STATIC ${PV_LINUX_SOURCES})
target_include_directories(pv_linux PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(pv_linux PUBLIC PkgConfig::GIO)
pv_defaults(pv_linux)

if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  find_program(PV_DBUS_RUN_SESSION dbus-run-session REQUIRED)
  add_executable(status_notifier_tests
    tests/linux/bus_test_support.cpp tests/linux/fake_watcher.cpp tests/linux/private_bus_main.cpp
    tests/linux/test_panel_icon.cpp tests/linux/test_status_notifier.cpp)
  target_include_directories(status_notifier_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(status_notifier_tests PRIVATE pv_linux GTest::gtest GTest::gmock)
  pv_defaults(status_notifier_tests)
  # The tests refuse to run on a bus that is not their own: the flag says dbus-run-session made it.
  add_test(NAME status_notifier
    COMMAND ${PV_DBUS_RUN_SESSION} -- $<TARGET_FILE:status_notifier_tests> --private-session-bus)
  set_tests_properties(status_notifier PROPERTIES LABELS "native;linux" TIMEOUT 120)
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench_status_notifier bench/linux/bench_status_notifier.cpp)
  target_link_libraries(bench_status_notifier PRIVATE pv_linux benchmark::benchmark)
  pv_defaults(bench_status_notifier)
endif()

# The tip's text comes from the system (interface names and aliases): fuzzed like every input.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(fuzz_panel_tip tests/fuzz/linux/fuzz_panel_tip.cpp src/platform/linux/panel_icon.cpp)
  target_include_directories(fuzz_panel_tip PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(fuzz_panel_tip PRIVATE PkgConfig::GIO)
  target_compile_options(fuzz_panel_tip PRIVATE -O3 -fsanitize=fuzzer)
  target_link_options(fuzz_panel_tip PRIVATE -fsanitize=fuzzer)
  pv_defaults(fuzz_panel_tip)
  set(PV_PANEL_TIP_SCRATCH ${CMAKE_BINARY_DIR}/fuzz-scratch/fuzz_panel_tip)
  file(MAKE_DIRECTORY ${PV_PANEL_TIP_SCRATCH})
  add_test(NAME fuzz_panel_tip COMMAND fuzz_panel_tip -runs=20000 -max_len=4096 ${PV_PANEL_TIP_SCRATCH})
  set_tests_properties(fuzz_panel_tip PROPERTIES LABELS "native;fuzz;linux")
endif()
