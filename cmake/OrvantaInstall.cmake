# Installing and packaging: the player in libexec behind the launcher `orvanta` on the PATH, its
# pictures in share/orvanta (found as ../share/orvanta from the player, as in the build tree's
# assets/ beside it), the desktop entry, metainfo and icons under the desktop's id, and a .deb
# whose Depends come from the libraries the player links.
include(GNUInstallDirs)
set(ORVANTA_DESKTOP_ID io.github.orvanta.Orvanta)

install(TARGETS orvanta RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR})
# The launcher finds the player relative to itself, so any prefix works.
file(RELATIVE_PATH ORVANTA_PLAYER_FROM_BINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBEXECDIR}/orvanta)
configure_file(${CMAKE_SOURCE_DIR}/data/orvanta.in ${CMAKE_BINARY_DIR}/launcher/orvanta @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher/orvanta DESTINATION ${CMAKE_INSTALL_BINDIR})
# The player looks for its pictures in ../share/orvanta next to its own folder.
file(RELATIVE_PATH ORVANTA_ASSETS_FROM_PLAYER ${CMAKE_INSTALL_FULL_LIBEXECDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/orvanta)
if(NOT ORVANTA_ASSETS_FROM_PLAYER STREQUAL "../share/orvanta")
  message(FATAL_ERROR "The player finds its pictures only in ../share/orvanta beside "
                      "${CMAKE_INSTALL_LIBEXECDIR}; keep libexec and share side by side.")
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvanta)

install(FILES ${CMAKE_SOURCE_DIR}/data/${ORVANTA_DESKTOP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/${ORVANTA_DESKTOP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_SOURCE_DIR}/data/icons/${ORVANTA_DESKTOP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orvanta
        RENAME copyright)

set(CPACK_PACKAGE_NAME orvanta)
set(CPACK_PACKAGE_VENDOR "The Orvanta developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet radio player with an alarm clock")
set(CPACK_PACKAGE_DESCRIPTION
    "A small internet-radio player with a Russian interface: a station list, a volume knob, an "
    "alarm clock, level meters and a spectrum, media keys and now-playing notifications.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Orvanta developers <orvanta@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://orvanta.example.org/)
# Shared libraries come from dpkg-shlibdeps; what the player loads at run time or only shows
# (Qt's window-system plugins, the fonts its windows are designed for) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
