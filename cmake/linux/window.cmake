# The settings window: a module of its own that links GTK 3, loaded by `pulsivo` only when the
# window is first shown (before that the program neither loads nor initialises GTK). It lies beside
# the executable in the build tree and in <prefix>/lib/pulsivo when installed.
find_package(PkgConfig REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)

add_library(pv_settings_gtk STATIC src/linuxwindow/gtk_settings_window.cpp src/linuxwindow/mnemonic.cpp)
set_target_properties(pv_settings_gtk PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(pv_settings_gtk PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(pv_settings_gtk PUBLIC PkgConfig::GTK3)
pv_defaults(pv_settings_gtk)

add_library(pulsivo-settings-gtk MODULE src/linuxwindow/module_entry.cpp)
set_target_properties(pulsivo-settings-gtk PROPERTIES PREFIX "" OUTPUT_NAME pulsivo-settings-gtk
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin CXX_VISIBILITY_PRESET hidden)
target_link_libraries(pulsivo-settings-gtk PRIVATE pv_settings_gtk)
# Only the libraries it calls are loaded with it (and named in the package's dependencies): GTK's
# pkg-config names several it does not call itself.
target_link_options(pulsivo-settings-gtk PRIVATE -Wl,--as-needed)
if(NOT PV_SANITIZE)
  # Everything the module needs is in GTK and the C++ runtime: nothing from the program.
  target_link_options(pulsivo-settings-gtk PRIVATE -Wl,--no-undefined)
endif()
pv_defaults(pulsivo-settings-gtk)
add_dependencies(pulsivo pulsivo-settings-gtk)
target_link_libraries(pulsivo PRIVATE ${CMAKE_DL_LIBS})

include(GNUInstallDirs)
# lib/pulsivo beside bin/, whatever the platform's library folder: the program finds it from its own place.
install(TARGETS pulsivo-settings-gtk LIBRARY DESTINATION lib/pulsivo)

if(BUILD_TESTING AND TARGET GTest::gtest)
  find_program(PV_XVFB_RUN xvfb-run)
  add_executable(linux_window_tests tests/linux/test_settings_window.cpp tests/linux/test_mnemonic.cpp
    tests/linux/test_settings_window_loader.cpp tests/linux/test_settings_preview.cpp
    src/linuxapp/settings_window_loader.cpp src/platform/native/png_spng.cpp)
  target_compile_definitions(linux_window_tests PRIVATE PV_SETTINGS_MODULE="$<TARGET_FILE:pulsivo-settings-gtk>")
  add_dependencies(linux_window_tests pulsivo-settings-gtk)
  target_include_directories(linux_window_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(linux_window_tests PRIVATE pv_settings_gtk ${PV_UNIT_LIBRARIES} pv_linux pv_platform
    PkgConfig::SPNG GTest::gtest GTest::gtest_main)
  add_dependencies(linux_window_tests pv_linux_data)
  pv_defaults(linux_window_tests)
  if(PV_XVFB_RUN)
    add_test(NAME linux_window
      COMMAND ${PV_XVFB_RUN} -a -n 150 -s "-screen 0 1280x800x24" $<TARGET_FILE:linux_window_tests>)
    set_tests_properties(linux_window PROPERTIES LABELS "native;linux" TIMEOUT 120
      ENVIRONMENT "NO_AT_BRIDGE=1;GDK_BACKEND=x11;GDK_SCALE=1")
  endif()
endif()

# The measurement beside it (bench/linux/measure_settings_window.sh): a minimal GTK window of our
# own shown the same way, and a watch for a window's mapping on the X display.
pkg_get_variable(PV_GTK3_LIBDIR gtk+-3.0 libdir)
pkg_check_modules(X11 IMPORTED_TARGET x11)
add_executable(minimal_gtk_window bench/linux/minimal_gtk_window.cpp)
target_link_libraries(minimal_gtk_window PRIVATE PkgConfig::GIO ${CMAKE_DL_LIBS})
target_compile_definitions(minimal_gtk_window PRIVATE PV_GTK_LIBRARY="${PV_GTK3_LIBDIR}/libgtk-3.so.0")
pv_defaults(minimal_gtk_window)
if(X11_FOUND)
  add_executable(map_watch bench/linux/map_watch.cpp)
  target_link_libraries(map_watch PRIVATE PkgConfig::X11)
  pv_defaults(map_watch)
endif()
