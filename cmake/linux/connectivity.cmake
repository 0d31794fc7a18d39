# Internet connectivity (in pv_linux): NetworkManager's answer, else the default routes. Its tests:
# crafted route dumps, the route follower on a veth pair in namespaces of the tests' own (skipped
# where they may not be created), and a fake NetworkManager on a stand-in system bus the tests start.
if(BUILD_TESTING AND TARGET GTest::gtest)
  find_program(PV_DBUS_DAEMON dbus-daemon REQUIRED)
  file(GLOB PV_CONNECTIVITY_TEST_SOURCES CONFIGURE_DEPENDS tests/linux/test_connectivity_*.cpp)
  add_executable(connectivity_tests
    ${PV_CONNECTIVITY_TEST_SOURCES} tests/linux/test_route_dump.cpp tests/linux/test_route_watch_live.cpp
    tests/linux/fake_network_manager.cpp tests/linux/bus_daemon.cpp tests/linux/bus_test_support.cpp)
  target_include_directories(connectivity_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(connectivity_tests PRIVATE pv_linux GTest::gtest GTest::gtest_main)
  target_compile_definitions(connectivity_tests PRIVATE
    PV_DBUS_DAEMON="${PV_DBUS_DAEMON}"
    PV_TEST_BUS_CONFIG="${CMAKE_SOURCE_DIR}/tests/linux/test_bus.conf")
  pv_defaults(connectivity_tests)
  gtest_discover_tests(connectivity_tests DISCOVERY_TIMEOUT 60 TEST_LIST PV_CONNECTIVITY_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/connectivity_tests_labels.cmake
    "set_tests_properties(\${PV_CONNECTIVITY_TESTS} PROPERTIES LABELS \"native;linux\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/connectivity_tests_labels.cmake)
endif()

# The route reader under libFuzzer, built with coverage and run over its seeds as a test, like the
# link-dump reader. The fuzzer glob of the native build may have made the target already; it then
# only gets the reader.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_library(pv_fuzzed_routes OBJECT src/platform/linux/route_dump.cpp src/platform/linux/link_dump.cpp src/platform/linux/netlink_dump.cpp)
  target_include_directories(pv_fuzzed_routes PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(pv_fuzzed_routes PRIVATE -O3 -fsanitize=fuzzer-no-link)
  pv_defaults(pv_fuzzed_routes)
  if(NOT TARGET fuzz_routes)
    add_executable(fuzz_routes tests/fuzz/fuzz_routes.cpp)
    target_compile_options(fuzz_routes PRIVATE -O3 -fsanitize=fuzzer)
    target_link_options(fuzz_routes PRIVATE -fsanitize=fuzzer)
    pv_defaults(fuzz_routes)
    set(PV_ROUTES_SCRATCH ${CMAKE_BINARY_DIR}/fuzz-scratch/fuzz_routes)
    file(MAKE_DIRECTORY ${PV_ROUTES_SCRATCH})
    add_test(NAME fuzz_routes COMMAND fuzz_routes -runs=20000 -max_len=65536
      -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_routes.dict ${PV_ROUTES_SCRATCH} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/fuzz_routes)
  endif()
  target_link_libraries(fuzz_routes PRIVATE pv_fuzzed_routes)
  set_tests_properties(fuzz_routes PROPERTIES LABELS "native;fuzz;linux")
endif()

# The route reader's benchmark.
find_package(benchmark QUIET)
if(benchmark_FOUND)
  add_executable(bench_route_dump bench/linux/bench_route_dump.cpp
    src/platform/linux/route_dump.cpp src/platform/linux/link_dump.cpp src/platform/linux/netlink_dump.cpp)
  target_include_directories(bench_route_dump PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(bench_route_dump PRIVATE benchmark::benchmark)
  pv_defaults(bench_route_dump)
endif()
