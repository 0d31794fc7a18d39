# The Linux backend (native Linux builds only): its modules, their tests and fuzzers.


# The interface table from rtnetlink, sysfs and udev's database.
add_library(pv_linux_netlink STATIC
  src/platform/linux/link_dump.cpp src/platform/linux/netlink_dump.cpp src/platform/linux/link_facts.cpp src/platform/linux/link_key.cpp
  src/platform/linux/link_rows.cpp src/platform/linux/link_table.cpp src/platform/linux/route_socket.cpp
  src/platform/linux/sha1.cpp)
target_include_directories(pv_linux_netlink PUBLIC ${CMAKE_SOURCE_DIR}/src)
pv_defaults(pv_linux_netlink)

if(BUILD_TESTING AND TARGET GTest::gtest)
  # Recorded dumps, a fake sysfs tree, crafted messages; and a live dump over a veth pair of the
  # test's own (it skips itself where it may not create one).
  file(GLOB PV_LINUX_TEST_SOURCES CONFIGURE_DEPENDS tests/linux/test_link_*.cpp)
  add_executable(linux_netlink_tests ${PV_LINUX_TEST_SOURCES})
  target_link_libraries(linux_netlink_tests PRIVATE pv_linux_netlink ${PV_NATIVE_PROGRAM_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(linux_netlink_tests PRIVATE PV_LINUX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/linux")
  pv_defaults(linux_netlink_tests)
  # Two labels: the discovered tests get them from a file ctest reads after the discovery's own (a
  # list given through PROPERTIES would reach ctest split in two).
  gtest_discover_tests(linux_netlink_tests DISCOVERY_TIMEOUT 60 TEST_LIST PV_LINUX_NETLINK_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/linux_netlink_tests_labels.cmake
    "set_tests_properties(\${PV_LINUX_NETLINK_TESTS} PROPERTIES LABELS \"native;linux\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/linux_netlink_tests_labels.cmake)

  # Records the datagrams of one link dump as hexadecimal lines: the fixtures under tests/linux/dumps.
  add_executable(record_link_dump tests/linux/record_link_dump.cpp)
  target_link_libraries(record_link_dump PRIVATE pv_linux_netlink)
  pv_defaults(record_link_dump)
endif()

# The link-dump reader under libFuzzer, built and run like the other fuzzers (over its seeds as a
# test). The fuzzer glob of the native build may have made the target already; it then only gets
# the reader, built with coverage.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_library(pv_fuzzed_netlink OBJECT
    src/platform/linux/link_dump.cpp src/platform/linux/netlink_dump.cpp src/platform/linux/link_rows.cpp src/platform/linux/link_key.cpp
    src/platform/linux/sha1.cpp)
  target_include_directories(pv_fuzzed_netlink PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(pv_fuzzed_netlink PRIVATE -O3 -fsanitize=fuzzer-no-link)
  pv_defaults(pv_fuzzed_netlink)
  if(NOT TARGET fuzz_netlink)
    add_executable(fuzz_netlink tests/fuzz/fuzz_netlink.cpp)
    target_compile_options(fuzz_netlink PRIVATE -O3 -fsanitize=fuzzer)
    target_link_options(fuzz_netlink PRIVATE -fsanitize=fuzzer)
    pv_defaults(fuzz_netlink)
    set(scratch ${CMAKE_BINARY_DIR}/fuzz-scratch/fuzz_netlink)
    file(MAKE_DIRECTORY ${scratch})
    add_test(NAME fuzz_netlink COMMAND fuzz_netlink -runs=20000 -max_len=65536
      -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_netlink.dict ${scratch} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/fuzz_netlink)
  endif()
  target_link_libraries(fuzz_netlink PRIVATE pv_fuzzed_netlink)
  set_tests_properties(fuzz_netlink PROPERTIES LABELS "native;fuzz;linux")
endif()

# The interface table's benchmark. The benchmark glob of the native build may have made the target
# already; it then only gets the module.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  if(NOT TARGET bench_link_table)
    add_executable(bench_link_table bench/bench_link_table.cpp)
    target_link_libraries(bench_link_table PRIVATE benchmark::benchmark benchmark::benchmark_main)
    pv_defaults(bench_link_table)
  endif()
  target_link_libraries(bench_link_table PRIVATE pv_linux_netlink)
endif()

# Panel icons over the session bus (StatusNotifierItem), and their tests, run on a private session
# bus of their own. The backend's library holds every Linux module.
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

# The Linux program's other parts (services, the composition, their tests), one file each.
file(GLOB PV_LINUX_PARTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/linux/*.cmake)
foreach(part ${PV_LINUX_PARTS})
  include(${part})
endforeach()
