# Installing Quilla and making its Debian packages:
#   cmake --build build && cpack -G DEB --config build/CPackConfig.cmake
# makes quilla-server_<version>_<arch>.deb and quilla-client_<version>_<arch>.deb. Both
# install to /usr; their Depends lines are what dpkg-shlibdeps finds in the programs plus
# what it cannot see: the Qt plugins loaded at run time, a Chinese font, the data read at
# run time and, for the server's service user, adduser.
if(NOT TARGET quilla_server OR NOT TARGET quilla_client)
  return()
endif()

include(GNUInstallDirs)
# cpack (and `cmake --install`) package what the build made; they start no build of their
# own, so the packaging test never compiles. Build first: cmake --build build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(QUILLA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

# ---- The programs.
install(TARGETS quilla_server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
if(TARGET quilla_server_headless)
  install(TARGETS quilla_server_headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
          COMPONENT server)
endif()
install(TARGETS quilla_client RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)

# ---- The server's data: the demo library the build made (the program finds it at
# <prefix>/share/quilla/demo-library when it runs from <prefix>/bin).
install(DIRECTORY ${QUILLA_DEMO_LIBRARY_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quilla/demo-library
        COMPONENT server PATTERN ".complete" EXCLUDE)

# ---- Menu entry, icon and AppStream metainfo of a program, all named by its id.
function(quilla_install_desktop_files component app_id)
  install(FILES ${QUILLA_PACKAGING_DIR}/${app_id}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT ${component})
  install(FILES ${QUILLA_PACKAGING_DIR}/icons/${app_id}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT ${component})
  install(FILES ${QUILLA_PACKAGING_DIR}/${app_id}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT ${component})
endfunction()
quilla_install_desktop_files(server org.quilla.Server)
quilla_install_desktop_files(client org.quilla.Client)

# ---- The service for a server without a screen. Until the server has its own headless
# executable, the window program runs with --headless; switching is this one choice.
if(TARGET quilla_server_headless)
  set(QUILLA_SERVICE_PROGRAM quilla_server_headless)
  set(service_mode "--start")
else()
  set(QUILLA_SERVICE_PROGRAM quilla_server)
  set(service_mode "--headless --start")
endif()
set(QUILLA_SERVICE_STATE_DIR /var/lib/quilla)
set(QUILLA_SERVICE_EXEC_START "/usr/${CMAKE_INSTALL_BINDIR}/${QUILLA_SERVICE_PROGRAM} ${service_mode} \
--config-dir ${QUILLA_SERVICE_STATE_DIR} --audio-output alsa")
configure_file(${QUILLA_PACKAGING_DIR}/quilla-server.service.in
               ${CMAKE_BINARY_DIR}/packaging/quilla-server.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/quilla-server.service
        DESTINATION lib/systemd/system COMPONENT server)

# ---- The packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quilla)
set(CPACK_PACKAGE_VENDOR "Quilla")
set(CPACK_PACKAGE_CONTACT "Quilla maintainers <maintainers@quilla.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# What dpkg-shlibdeps cannot see: the platform plugin (xcb, wayland), a font with Chinese
# glyphs, and for the server the SVG image and icon plugins (libqt6svg6), which it loads
# without linking. The client links the SVG library, so dpkg-shlibdeps names it already.
set(qt_run_time "qt6-qpa-plugins, fonts-wqy-zenhei | fonts-noto-cjk")
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quilla-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "${qt_run_time}, libqt6svg6, espeak-ng-data, adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${QUILLA_PACKAGING_DIR}/debian/quilla-server/postinst
    ${QUILLA_PACKAGING_DIR}/debian/quilla-server/prerm
    ${QUILLA_PACKAGING_DIR}/debian/quilla-server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "LAN song-request server: queue, playback and announcements
Quilla lets the people on one LAN choose the music that one shared computer
plays. The server runs on the computer with the speakers: it keeps the queue of
requested songs, plays them, broadcasts what is playing with its lyrics, and
announces songs by speech. It has a window and a headless mode, a systemd
service (disabled until enabled) and a built-in music library with demo songs.")

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME quilla-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "${qt_run_time}")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "LAN song-request client: search, request, follow the queue
Quilla lets the people on one LAN choose the music that one shared computer
plays. The client searches for songs, requests them from the Quilla server,
shows the queue and what is playing, and a desktop lyrics line.")

include(CPack)
