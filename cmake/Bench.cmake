# Windows programs that bench/measure.sh and bench/churn.sh run under Wine: a minimal one-icon tray
# program (the reference for memory and start-up time), a timer of the interface-table read (the
# floor under the tick) and the control of the churn run (a tray icon whose tip follows the
# interface table). Built like Pulsivo.exe (static runtime), so the comparison is like with like.
add_executable(ref_tray WIN32 bench/ref_tray.cpp)
target_compile_definitions(ref_tray PRIVATE ${PV_WIN32_DEFS})
target_link_libraries(ref_tray PRIVATE user32 shell32)
pv_defaults(ref_tray)

add_executable(churn_ref WIN32 bench/churn_ref.cpp)
target_compile_definitions(churn_ref PRIVATE ${PV_WIN32_DEFS})
target_link_libraries(churn_ref PRIVATE iphlpapi user32 gdi32 shell32 ole32)
pv_defaults(churn_ref)

add_executable(iftable_floor bench/iftable_floor.cpp)
target_compile_definitions(iftable_floor PRIVATE ${PV_WIN32_DEFS})
target_link_libraries(iftable_floor PRIVATE iphlpapi)
pv_defaults(iftable_floor)

if(MINGW)
  target_link_options(ref_tray PRIVATE ${PV_STATIC_LINK} -municode -mwindows)
  target_link_options(churn_ref PRIVATE ${PV_STATIC_LINK} -municode -mwindows)
  target_link_options(iftable_floor PRIVATE ${PV_STATIC_LINK} -municode)
endif()
