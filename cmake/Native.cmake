# Native build (Linux): units, fakes, unit tests under sanitizers, fuzzers, benchmarks.
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
# zlib compresses the test pictures that our own PNG decoder is held against libspng with.
find_package(ZLIB REQUIRED)

# Native implementations of services that have a real, non-fake form here (PNG decoding).
file(GLOB PV_NATIVE_SOURCES CONFIGURE_DEPENDS src/platform/native/*.cpp)
# In-memory implementations of every platform service.
file(GLOB PV_FAKE_SOURCES CONFIGURE_DEPENDS tests/fakes/*.cpp)
add_library(pv_fakes STATIC ${PV_FAKE_SOURCES} ${PV_NATIVE_SOURCES})
target_include_directories(pv_fakes PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
# The fake interface table fills its rows with the interface table's own helpers.
target_link_libraries(pv_fakes PUBLIC pv_netmon pv_platform PkgConfig::SPNG Threads::Threads)
# What the tests, fuzzers and benchmarks link: the units ahead of the fakes that serve them.
set(PV_NATIVE_PROGRAM_LIBRARIES ${PV_UNIT_LIBRARIES} pv_fakes)
pv_defaults(pv_fakes)

file(GLOB PV_UNIT_TEST_SOURCES CONFIGURE_DEPENDS tests/unit/*.cpp)
add_executable(unit_tests ${PV_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE ${PV_NATIVE_PROGRAM_LIBRARIES} ZLIB::ZLIB GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(unit_tests PRIVATE PV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
pv_defaults(unit_tests)
include(GoogleTest)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)

# The live heap under long churn: a test program of its own, since it replaces the global
# allocation functions to count the bytes live.
file(GLOB PV_HEAP_TEST_SOURCES CONFIGURE_DEPENDS tests/heap/*.cpp)
add_executable(heap_tests ${PV_HEAP_TEST_SOURCES})
target_link_libraries(heap_tests PRIVATE ${PV_NATIVE_PROGRAM_LIBRARIES} GTest::gtest GTest::gtest_main)
pv_defaults(heap_tests)
gtest_discover_tests(heap_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The shipped language file holds exactly the text ids the program names, and is what its source makes.
add_test(NAME language_file COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/langs/gen_langs.py --check)
set_tests_properties(language_file PROPERTIES LABELS native)

# Fuzzers need clang's libFuzzer; each one also runs briefly as a test over its seeds.
file(GLOB PV_FUZZ_SOURCES CONFIGURE_DEPENDS tests/fuzz/fuzz_*.cpp)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  # The parsers are built once more with coverage instrumentation: without it a fuzzer sees none of
  # their branches and mutates blindly. Their objects take the place of the units library's copies.
  # Optimised as libFuzzer is meant to run; the sanitizers stay on.
  add_library(pv_fuzzed_parsers OBJECT
    src/base/text.cpp src/base/paths.cpp src/base/data_folder.cpp src/base/safe_save.cpp
    src/settings/ini_document.cpp src/settings/language_table.cpp src/settings/number_format.cpp
    src/iconsets/png_chunks.cpp src/iconsets/png_image.cpp src/iconsets/png_icon.cpp src/platform/crc32.cpp
    src/platform/native/png_spng.cpp src/platform/png_decoder.cpp)
  target_link_libraries(pv_fuzzed_parsers PUBLIC pv_platform PkgConfig::SPNG)
  target_compile_options(pv_fuzzed_parsers PRIVATE -O3 -fsanitize=fuzzer-no-link)
  pv_defaults(pv_fuzzed_parsers)
  # The text helpers walk every character several times per input: tracing each of their loop
  # comparisons took over a third of every run. Their edges stay covered; what they look for (byte-order
  # marks, line ends) the fuzzers' dictionaries hold.
  set_source_files_properties(src/base/text.cpp TARGET_DIRECTORY pv_fuzzed_parsers
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)
  # The fake locale folds every section and key name the parsers meet: optimised too, but without
  # coverage, so that the fuzzers do not chase its letter ranges.
  add_library(pv_fuzz_locale OBJECT tests/fakes/fake_locale.cpp)
  target_link_libraries(pv_fuzz_locale PUBLIC pv_fakes)
  target_compile_options(pv_fuzz_locale PRIVATE -O3)
  pv_defaults(pv_fuzz_locale)
  foreach(src ${PV_FUZZ_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE pv_fuzzed_parsers pv_fuzz_locale ${PV_NATIVE_PROGRAM_LIBRARIES})
    target_compile_options(${name} PRIVATE -O3 -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    pv_defaults(${name})
    set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
    # New inputs go to a scratch folder in the build tree; the seeds in the source tree stay as they are.
    set(scratch ${CMAKE_BINARY_DIR}/fuzz-scratch/${name})
    file(MAKE_DIRECTORY ${scratch})
    set(dict)
    if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.dict)
      set(dict -dict=${CMAKE_SOURCE_DIR}/tests/fuzz/${name}.dict)
    endif()
    add_test(NAME ${name} COMMAND ${name} -runs=20000 -max_len=65536 ${dict} ${scratch} ${corpus})
    set_tests_properties(${name} PROPERTIES LABELS "native;fuzz")
  endforeach()
else()
  message(STATUS "Fuzzers need clang; skipped with ${CMAKE_CXX_COMPILER_ID}")
endif()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB PV_BENCH_SOURCES CONFIGURE_DEPENDS bench/bench_*.cpp)
  foreach(src ${PV_BENCH_SOURCES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${PV_NATIVE_PROGRAM_LIBRARIES} benchmark::benchmark benchmark::benchmark_main)
    pv_defaults(${name})
  endforeach()
endif()
