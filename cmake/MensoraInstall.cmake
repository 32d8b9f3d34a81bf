# What `cmake --install` and the .deb put on the system: the program, its desktop entry (with a
# copy the operator can enable for the login), icon, AppStream metadata, man page and a systemd
# user unit. Only the product: the simulator, tests and benchmarks stay in the build tree.
include(GNUInstallDirs)

# Read-only data of the install, found by the program as ../share/mensora beside its bin folder
# (script/ installs the real-service js.abr there).
set(MENSORA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/mensora)

set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${PROJECT_BINARY_DIR}/packaging)

install(TARGETS mensora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${packaging}/mensora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/mensora.desktop DESTINATION ${MENSORA_INSTALL_DATADIR}/autostart)
install(FILES ${PROJECT_SOURCE_DIR}/app/resources/tray.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME mensora.svg)
configure_file(${packaging}/org.mensora.Mensora.metainfo.xml ${generated}/org.mensora.Mensora.metainfo.xml @ONLY)
install(FILES ${generated}/org.mensora.Mensora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man page and the unit name installed paths, which are known only at install time: the .deb
# installs under /usr whatever prefix the build was configured with.
install(CODE "
  set(MENSORA_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(MENSORA_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${MENSORA_INSTALL_DATADIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  configure_file(\"${packaging}/mensora.service.in\" \"${generated}/mensora.service\" @ONLY)
  configure_file(\"${packaging}/mensora.1.in\" \"${generated}/mensora.1\" @ONLY)
  # Debian ships man pages compressed; -n keeps the name and time out, so the file is the same each time.
  execute_process(COMMAND gzip -9nf \"${generated}/mensora.1\" COMMAND_ERROR_IS_FATAL ANY)
")
install(FILES ${generated}/mensora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# systemd looks for user units of packages in lib/systemd/user, not in the multiarch lib folder.
install(FILES ${generated}/mensora.service DESTINATION lib/systemd/user)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mensora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Mensora)
set(CPACK_PACKAGE_CONTACT "Mensora developers <mensora@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sends an ERP's queued notices to its customers over WhatsApp")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan does not see them: the MySQL driver and the SVG icon
# plugins (the browser's helper process comes with the scan's libqt6webenginecore6-bin).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-mysql, libqt6svg6")
# Qt's own buttons and dialogs in the program's language; without them they stay in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xvfb")
include(CPack)
