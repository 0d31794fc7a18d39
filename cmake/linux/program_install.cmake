# What `cmake --install` puts beside the program for a desktop: its desktop entry, its icon in the
# hicolor theme at the sizes the icon file was drawn at, and its manual page. tools/package.sh makes
# the .deb and the .tar.gz from this tree. Included after program.cmake, whose target and icon file
# it uses.
include(GNUInstallDirs)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(PV_DESKTOP_ID pulsivo)
set(PV_HICOLOR_SIZES 16 24 32 48 64 256)
set(PV_HICOLOR_DIR ${CMAKE_BINARY_DIR}/generated/hicolor)
set(PV_HICOLOR_PNGS)
foreach(size ${PV_HICOLOR_SIZES})
  list(APPEND PV_HICOLOR_PNGS ${PV_HICOLOR_DIR}/${size}.png)
endforeach()
add_custom_command(OUTPUT ${PV_HICOLOR_PNGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PV_HICOLOR_DIR}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/linux/ico_to_png.py
          ${PV_APP_ICON_FILE} ${PV_HICOLOR_DIR} ${PV_HICOLOR_SIZES}
  DEPENDS ${PV_APP_ICON_FILE} ${CMAKE_SOURCE_DIR}/packaging/linux/ico_to_png.py
  COMMENT "Writing the program's icon frames as PNG files")
add_custom_target(pv_hicolor_icons ALL DEPENDS ${PV_HICOLOR_PNGS})
add_dependencies(pulsivo pv_hicolor_icons)

foreach(size ${PV_HICOLOR_SIZES})
  install(FILES ${PV_HICOLOR_DIR}/${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${PV_DESKTOP_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/pulsivo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${PV_DESKTOP_ID}.desktop)
configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/pulsivo.1 ${CMAKE_BINARY_DIR}/generated/pulsivo.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/pulsivo.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
