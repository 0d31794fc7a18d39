# Files, folder listings, the application object and the desktop's folders: their tests run on the
# real file system, each in a temporary folder of its own.
if(BUILD_TESTING)
  find_package(GTest REQUIRED)
  file(GLOB PV_LINUX_FILES_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/linux/test_files*.cpp)
  add_executable(linux_files_tests ${PV_LINUX_FILES_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/linux/temp_tree.cpp)
  # The safe save and the data folder of the units run on this backend too.
  target_link_libraries(linux_files_tests PRIVATE pv_base pv_linux pv_platform GTest::gtest GTest::gtest_main)
  pv_defaults(linux_files_tests)
  gtest_discover_tests(linux_files_tests DISCOVERY_TIMEOUT 60 TEST_LIST PV_LINUX_FILES_TESTS)
  file(WRITE ${CMAKE_BINARY_DIR}/linux_files_tests_labels.cmake
    "set_tests_properties(\${PV_LINUX_FILES_TESTS} PROPERTIES LABELS \"native;linux\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/linux_files_tests_labels.cmake)
endif()
