# The program on the desktop: its desktop entry (MIME types from the media
# tables), its icon (SVG and PNG sizes), its AppStream metadata, and the
# install rules.
#
# Installed layout (GNUInstallDirs, relative to the prefix):
#   lib/lumora/lumora              the program
#   lib/lumora/Filters/*.ax        the decoder modules, beside the program as
#                                  it looks for them
#   bin/lumora                     a relative symbolic link to the program
#                                  (the program finds its folder through
#                                  /proc/self/exe, which names the target)
#   share/applications/lumora.desktop
#   share/metainfo/org.lumoraplayer.Lumora.metainfo.xml
#   share/icons/hicolor/scalable/apps/lumora.svg, .../NxN/apps/lumora.png
include(GNUInstallDirs)

set(LUMORA_DESKTOP_OUT ${CMAKE_BINARY_DIR}/share)
set(desktop_entry ${LUMORA_DESKTOP_OUT}/applications/lumora.desktop)
set(desktop_template ${CMAKE_SOURCE_DIR}/resources/desktop/lumora.desktop.in)
add_custom_command(
  OUTPUT ${desktop_entry}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMORA_DESKTOP_OUT}/applications
  COMMAND lumora-desktop-entry ${desktop_template} ${desktop_entry}
  DEPENDS lumora-desktop-entry ${desktop_template}
  COMMENT "Writing the desktop entry"
  VERBATIM)

set(LUMORA_METAINFO ${LUMORA_DESKTOP_OUT}/metainfo/org.lumoraplayer.Lumora.metainfo.xml)
set(HOMEPAGE "https://${LUMORA_SITE_HOST}/")
set(VERSION ${PROJECT_VERSION})
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/org.lumoraplayer.Lumora.metainfo.xml.in
               ${LUMORA_METAINFO} @ONLY)

# PNG sizes of the icon, drawn from its SVG with rsvg-convert.
set(LUMORA_ICON_SVG ${CMAKE_SOURCE_DIR}/resources/skin/lumora.svg)
set(LUMORA_ICON_SIZES 16 24 32 48 64 128 256)
find_program(LUMORA_RSVG_CONVERT rsvg-convert)
set(icon_pngs)
if(LUMORA_RSVG_CONVERT)
  foreach(size IN LISTS LUMORA_ICON_SIZES)
    set(png ${LUMORA_DESKTOP_OUT}/icons/hicolor/${size}x${size}/apps/lumora.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${LUMORA_DESKTOP_OUT}/icons/hicolor/${size}x${size}/apps
      COMMAND ${LUMORA_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${LUMORA_ICON_SVG}
      DEPENDS ${LUMORA_ICON_SVG}
      VERBATIM)
    list(APPEND icon_pngs ${png})
  endforeach()
else()
  message(WARNING "rsvg-convert not found: only the SVG icon is installed (install librsvg2-bin: tools/setup.sh)")
endif()
add_custom_target(lumora_desktop_files ALL DEPENDS ${desktop_entry} ${icon_pngs})

set(LUMORA_INSTALL_PROGRAM_DIR ${CMAKE_INSTALL_LIBDIR}/lumora)
install(TARGETS lumora RUNTIME DESTINATION ${LUMORA_INSTALL_PROGRAM_DIR})
install(TARGETS LAVSplitter LAVVideo LAVAudio
        LIBRARY DESTINATION ${LUMORA_INSTALL_PROGRAM_DIR}/Filters)
# bin/lumora -> ../lib/lumora/lumora, relative so that the tree can move.
file(RELATIVE_PATH link_target /${CMAKE_INSTALL_BINDIR} /${LUMORA_INSTALL_PROGRAM_DIR}/lumora)
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  file(REMOVE \"\${bindir}/lumora\")
  file(CREATE_LINK \"${link_target}\" \"\${bindir}/lumora\" SYMBOLIC)
  message(STATUS \"Installing: \${bindir}/lumora -> ${link_target}\")")
install(FILES ${desktop_entry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LUMORA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${LUMORA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(png IN LISTS icon_pngs)
  get_filename_component(dir ${png} DIRECTORY)
  get_filename_component(sizedir ${dir} DIRECTORY)
  get_filename_component(size ${sizedir} NAME)
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
