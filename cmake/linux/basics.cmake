# The small Linux services (clock, threads, timer, locale, system facts, message boxes, pointer and
# monitors, shell requests, the absent registry) are part of pv_linux; here are their tests.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(linux_basics_tests
    tests/linux/test_clock.cpp tests/linux/test_threads.cpp tests/linux/test_mmtimer.cpp
    tests/linux/test_locale.cpp tests/linux/test_system_info.cpp tests/linux/test_message_box.cpp
    tests/linux/test_monitors.cpp tests/linux/test_user_registry.cpp tests/linux/test_shell.cpp)
  target_link_libraries(linux_basics_tests PRIVATE pv_linux GTest::gtest GTest::gmock GTest::gtest_main)
  pv_defaults(linux_basics_tests)
  # Both labels through a file ctest reads after the discovery's own (see Linux.cmake).
  gtest_discover_tests(linux_basics_tests DISCOVERY_TIMEOUT 60 TEST_LIST PV_LINUX_BASICS_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/linux_basics_tests_labels.cmake
    "set_tests_properties(\${PV_LINUX_BASICS_TESTS} PROPERTIES LABELS \"native;linux\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/linux_basics_tests_labels.cmake)
endif()
