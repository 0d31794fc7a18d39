# The yardstick for the Linux program: a minimal panel icon of our own, the real-panel test that
# shows it in a StatusNotifierItem host under Xvfb and finds its pixels on a screenshot. The
# measurement beside it is bench/linux/measure_panel.sh.
add_executable(reference_item bench/linux/reference_item.cpp)
target_include_directories(reference_item PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(reference_item PRIVATE PkgConfig::GIO)
pv_defaults(reference_item)

if(BUILD_TESTING)
  # Its own X server and session bus (tools/linux/panel_session.sh), never the user's. With a fixed
  # picture only the first of the reference's colours may show.
  add_test(NAME real_panel
    COMMAND ${CMAKE_SOURCE_DIR}/tests/linux/real_panel_test.sh $<TARGET_FILE:reference_item> --fixed)
  set_tests_properties(real_panel PROPERTIES LABELS "linux;panel" TIMEOUT 120
    ENVIRONMENT "PV_PANEL_SHOT=${CMAKE_BINARY_DIR}/panel-shots/reference_item.png;PV_PANEL_COLOURS=1E90FF")
  # The screenshot's pixel finder on pictures of known content (no X server needed).
  add_test(NAME find_pixels COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tests/linux/test_find_pixels.py)
  set_tests_properties(find_pixels PROPERTIES LABELS "native;linux")
endif()
