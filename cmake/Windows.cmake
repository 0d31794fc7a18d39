# Windows build: Pulsivo.exe, the Win32 backend and its tests (run under Wine when cross-compiling).
set(PV_WIN32_LIBS comctl32 shell32 ole32 oleaut32 uuid user32 gdi32 advapi32 shlwapi)
set(PV_WIN32_DEFS UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800)

# The Windows implementation of the platform services.
file(GLOB PV_WIN32_SOURCES CONFIGURE_DEPENDS src/platform/win32/*.cpp)
add_library(pv_win32 STATIC ${PV_WIN32_SOURCES})
target_include_directories(pv_win32 PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(pv_win32 PUBLIC ${PV_WIN32_DEFS})
target_link_libraries(pv_win32 PUBLIC pv_platform ${PV_WIN32_LIBS})
pv_defaults(pv_win32)

if(MINGW)
  # One self-contained executable: static C and C++ runtime, winpthreads included.
  set(PV_STATIC_LINK -static -static-libgcc -static-libstdc++)
  target_link_options(pv_win32 PUBLIC ${PV_STATIC_LINK})
endif()

# The program's Windows views (main window, settings window), which the Win32 tests drive too; the
# executable adds wWinMain and the resources.
file(GLOB PV_WIN32APP_SOURCES CONFIGURE_DEPENDS src/win32app/*.cpp)
list(FILTER PV_WIN32APP_SOURCES EXCLUDE REGEX "/main\\.cpp$")
add_library(pv_win32app STATIC ${PV_WIN32APP_SOURCES})
target_link_libraries(pv_win32app PUBLIC ${PV_UNIT_LIBRARIES} pv_win32)
pv_defaults(pv_win32app)

# The resources carry the project version (four numbers, missing ones 0): the script and the manifest
# are configured into the build tree; the script names the icon in the source tree.
string(REGEX MATCHALL "[0-9]+" PV_VERSION_NUMBERS "${PROJECT_VERSION}.0.0.0")
list(SUBLIST PV_VERSION_NUMBERS 0 4 PV_VERSION_NUMBERS)
list(JOIN PV_VERSION_NUMBERS "," PV_VERSION_COMMAS)
list(JOIN PV_VERSION_NUMBERS "." PV_VERSION_DOTS)
set(PV_ICON_FILE ${CMAKE_SOURCE_DIR}/src/win32app/res/pulsivo.ico)
set(PV_MANIFEST_FILE ${CMAKE_BINARY_DIR}/resources/pulsivo.manifest)
set(PV_RESOURCE_SCRIPT ${CMAKE_BINARY_DIR}/resources/pulsivo.rc)
configure_file(src/win32app/res/pulsivo.manifest.in ${PV_MANIFEST_FILE} @ONLY)
configure_file(src/win32app/pulsivo.rc.in ${PV_RESOURCE_SCRIPT} @ONLY)
set_source_files_properties(${PV_RESOURCE_SCRIPT} PROPERTIES OBJECT_DEPENDS "${PV_ICON_FILE};${PV_MANIFEST_FILE}")

add_executable(Pulsivo WIN32 src/win32app/main.cpp ${PV_RESOURCE_SCRIPT})
target_link_libraries(Pulsivo PRIVATE pv_win32app)
if(MINGW)
  target_link_options(Pulsivo PRIVATE -municode -mwindows)
endif()
pv_defaults(Pulsivo)

# Files that ship beside the executable.
add_custom_target(pv_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/data -DDST=${CMAKE_BINARY_DIR}/bin
          -P ${CMAKE_SOURCE_DIR}/cmake/CopyData.cmake
  COMMENT "Copying IconSets and PvoLangs.ini beside Pulsivo.exe")
add_dependencies(Pulsivo pv_data)
include(cmake/Bench.cmake)

# Holds the program's views on the screen for screenshots (tools/screenshots.sh runs it); built with
# the program so that it keeps up with it, never run as a test.
add_executable(screenshot_views tools/screenshots/screenshot_views.cpp)
target_link_libraries(screenshot_views PRIVATE pv_win32app)
target_include_directories(screenshot_views PRIVATE ${CMAKE_SOURCE_DIR}/tests)
pv_defaults(screenshot_views)
add_dependencies(screenshot_views pv_data)

if(BUILD_TESTING)
  # GoogleTest from its Debian source package, built with our toolchain.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  else()
    find_package(GTest REQUIRED)
  endif()

  file(GLOB PV_WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/win32/*.cpp)
  add_executable(win32_tests ${PV_WIN32_TEST_SOURCES})
  target_link_libraries(win32_tests PRIVATE pv_win32app gtest gmock gtest_main iphlpapi ws2_32)
  target_include_directories(win32_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  pv_defaults(win32_tests)
  add_dependencies(win32_tests pv_data)
  add_test(NAME win32_tests COMMAND win32_tests --gtest_color=no)
  set_tests_properties(win32_tests PROPERTIES LABELS win32 TIMEOUT 900 RUN_SERIAL ON)

  file(GLOB PV_E2E_SOURCES CONFIGURE_DEPENDS tests/e2e/*.cpp)
  add_executable(e2e_tests ${PV_E2E_SOURCES})
  target_link_libraries(e2e_tests PRIVATE gtest gtest_main ${PV_WIN32_LIBS})
  target_compile_definitions(e2e_tests PRIVATE ${PV_WIN32_DEFS})
  target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  if(MINGW)
    target_link_options(e2e_tests PRIVATE ${PV_STATIC_LINK})
  endif()
  add_dependencies(e2e_tests Pulsivo)
  add_dependencies(win32_tests planted_iphlpapi)
  # The tray picture tests run the program under Pulsivo.exe's own manifest.
  add_dependencies(win32_tests Pulsivo)
  # A stand-in DLL for the test that plants one beside the program under a system DLL's name.
  add_library(planted_iphlpapi SHARED tests/e2e/planted/dllmain.cpp)
  set_target_properties(planted_iphlpapi PROPERTIES OUTPUT_NAME iphlpapi PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/planted)
  target_compile_definitions(planted_iphlpapi PRIVATE ${PV_WIN32_DEFS})
  if(MINGW)
    target_link_options(planted_iphlpapi PRIVATE ${PV_STATIC_LINK})
  endif()
  pv_defaults(e2e_tests)
  add_test(NAME e2e_tests COMMAND e2e_tests --gtest_color=no)
  set_tests_properties(e2e_tests PROPERTIES LABELS e2e TIMEOUT 1200 RUN_SERIAL ON)
  # The same program, for the tests that need an interface removed while Pulsivo runs (as root).
  if(CMAKE_HOST_UNIX)
    add_test(NAME e2e_interface_changes
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/interface_changes.sh $<TARGET_FILE:e2e_tests>)
    set_tests_properties(e2e_interface_changes PROPERTIES LABELS e2e TIMEOUT 300 RUN_SERIAL ON
      SKIP_RETURN_CODE 77)
  endif()

  # The tray's pictures at 100, 125, 150 and 200 %: the tray picture tests once per DPI in a copy of
  # the Wine prefix, and Wine's tray on the screen; the screenshots go to screenshots/.
  if(CMAKE_HOST_UNIX)
    add_test(NAME win32_tray_scales
      COMMAND bash ${CMAKE_SOURCE_DIR}/tests/win32/scales.sh $<TARGET_FILE:win32_tests>
              ${CMAKE_BINARY_DIR}/screenshots)
    set_tests_properties(win32_tray_scales PROPERTIES LABELS win32 TIMEOUT 300 RUN_SERIAL ON
      SKIP_RETURN_CODE 77)
  endif()

  # The executable may import only DLLs that Windows always takes from System32.
  if(CMAKE_OBJDUMP)
    add_test(NAME pulsivo_imports COMMAND ${CMAKE_COMMAND}
      -DEXE=$<TARGET_FILE:Pulsivo> -DOBJDUMP=${CMAKE_OBJDUMP}
      -P ${CMAKE_SOURCE_DIR}/cmake/CheckImports.cmake)
    set_tests_properties(pulsivo_imports PROPERTIES LABELS win32)
  endif()
endif()
