# Installation in the usual Linux places and the Debian package.
#
#   cmake --install build                      # under /usr/local by default
#   cpack --config build/CPackConfig.cmake     # vortak-kestrino_<version>_<arch>.deb, under /usr
#
# The translations are compiled into the station (:/i18n), so there are no
# translation files to install.
include(GNUInstallDirs)
# Named after the package, as Debian has it (the default would be the
# project's name).
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/vortak-kestrino)

# The icon of the menu entry is also the station's own: window and splash
# take it from :/icons/vortak-kestrino.svg.
qt_add_resources(kestrino_app station_icon PREFIX /icons BASE packaging FILES packaging/vortak-kestrino.svg)

install(TARGETS vortak-kestrino kestrino-p3sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS scripts/prepare-pg-server.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME kestrino-prepare-pg-server)
install(FILES packaging/vortak-kestrino.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/vortak-kestrino.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES README.md packaging/copyright DESTINATION ${doc_dir})

# The unit names the installed program by its full path, which is known only
# when installing: the package installs under /usr whatever prefix the build
# was configured with.
set(unit_template ${PROJECT_SOURCE_DIR}/packaging/vortak-kestrino.service.in)
set(unit_file ${PROJECT_BINARY_DIR}/packaging/vortak-kestrino.service)
install(CODE "
  set(bindir \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(docdir \"\${CMAKE_INSTALL_PREFIX}/${doc_dir}\")
  configure_file(\"${unit_template}\" \"${unit_file}\" @ONLY)
")
install(FILES ${unit_file} DESTINATION lib/systemd/system)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortak-kestrino)
set(CPACK_PACKAGE_VENDOR Dralvine)
set(CPACK_PACKAGE_CONTACT "Vortak Kestrino maintainers <kestrino@dralvine.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lap-timing station for kart tracks")
set(CPACK_PACKAGE_DESCRIPTION "Reads transponder decoders (P3, AMBrc, AMB20, TranX, X2, XTra, MyWer and \
compatible ones, on serial ports or the network), turns every passing into laps with splits and pit marks, \
stores them in SQLite or on a shared PostgreSQL server, shows them live, runs timed races, prints lap sheets \
and pushes every lap to scoreboards on a TCP lap feed. Runs with a window or as a headless systemd service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install step then sees the package's prefix (/usr), which the unit file
# is written with.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, and the plug-ins they load: the SQL
# drivers, the platform plug-ins (window and offscreen, in libqt6gui6), the SVG icon
# engine, and the voice: the speech-dispatcher engine of Qt TextToSpeech with the
# dispatcher itself and its espeak-ng voices (Italian and English).
# tests/package checks each exists and covers what the programs need.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libc6, libgcc-s1, libstdc++6, libqt6core6, libqt6gui6, libqt6widgets6, libqt6network6, libqt6serialport6, \
libqt6sql6, libqt6sql6-sqlite, libqt6sql6-psql, libqt6printsupport6, libqt6keychain1, libqt6svg6, libqt6charts6, libqt6httpserver6, libqt6websockets6, \
libqt6texttospeech6, qt6-speech-speechd-plugin, speech-dispatcher, speech-dispatcher-espeak-ng")
# The server set-up command runs psql.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS postgresql-client)
include(CPack)
