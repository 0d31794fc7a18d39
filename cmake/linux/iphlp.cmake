# The interface-table service and the list of TCP/IP interface keys (in pv_linux), and their
# tests: replayed dumps, a fake sysfs tree, and a veth pair of the tests' own
# (those skip themselves where they may not create one).
if(BUILD_TESTING AND TARGET GTest::gtest)
  add_executable(ip_helper_tests
    tests/linux/test_ip_helper.cpp tests/linux/test_ip_helper_live.cpp tests/linux/test_tcpip_keys.cpp
    # The program's own parser of key text, alone: the rest of its library needs services that only
    # the fakes define.
    src/netmon/guid_map.cpp)
  target_include_directories(ip_helper_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(ip_helper_tests PRIVATE pv_linux GTest::gtest GTest::gtest_main)
  target_compile_definitions(ip_helper_tests PRIVATE PV_LINUX_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/linux")
  pv_defaults(ip_helper_tests)
  gtest_discover_tests(ip_helper_tests DISCOVERY_TIMEOUT 60 TEST_LIST PV_IP_HELPER_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/ip_helper_tests_labels.cmake
    "set_tests_properties(\${PV_IP_HELPER_TESTS} PROPERTIES LABELS \"native;linux\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/ip_helper_tests_labels.cmake)
endif()
