# The Linux install: the two programs, their man pages, the desktop entry and its icon, bash
# completion for arvesto-sync, and the systemd service with its system user. `cpack -G DEB`
# in the build folder packs the same install as a Debian package (into /usr).
include(GNUInstallDirs)

set(ARVESTO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging/linux)
set(ARVESTO_PACKAGE_CONTACT "Arvesto <suport@arvesto.ro>" CACHE STRING
  "Maintainer of the Debian package: name and address")
set(ARVESTO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/arvesto)

install(TARGETS arvesto-sync arvesto RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages and the changelog gzipped as Debian wants them: no name or time in the header.
find_program(ARVESTO_GZIP gzip REQUIRED)
set(ARVESTO_VERSION ${PROJECT_VERSION})
string(TIMESTAMP ARVESTO_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP ARVESTO_COPYRIGHT_YEAR "%Y" UTC)
configure_file(${ARVESTO_PACKAGING_DIR}/copyright.in ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
set(gzipped)
foreach(doc arvesto-sync.1 arvesto.1 changelog)
  configure_file(${ARVESTO_PACKAGING_DIR}/${doc}.in ${CMAKE_BINARY_DIR}/packaging/${doc} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${doc}.gz
    COMMAND ${ARVESTO_GZIP} -9nkf ${CMAKE_BINARY_DIR}/packaging/${doc}
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${doc}
    COMMENT "Compressing ${doc}")
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/packaging/${doc}.gz)
endforeach()
add_custom_target(arvesto_docs ALL DEPENDS ${gzipped})
install(FILES ${CMAKE_BINARY_DIR}/packaging/arvesto-sync.1.gz ${CMAKE_BINARY_DIR}/packaging/arvesto.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz ${CMAKE_BINARY_DIR}/packaging/copyright
  DESTINATION ${ARVESTO_DOC_DIR})

install(FILES ${ARVESTO_PACKAGING_DIR}/arvesto.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ARVESTO_PACKAGING_DIR}/arvesto.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ARVESTO_PACKAGING_DIR}/arvesto-sync.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME arvesto-sync)

# The unit names the program where this install puts it, known only when installing (CPack
# installs into /usr whatever the configured prefix).
install(CODE "
  set(ARVESTO_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${ARVESTO_PACKAGING_DIR}/arvesto-sync.service.in\"
    \"${CMAKE_BINARY_DIR}/packaging/arvesto-sync.service\" @ONLY)
")
install(FILES ${CMAKE_BINARY_DIR}/packaging/arvesto-sync.service DESTINATION lib/systemd/system)
install(FILES ${ARVESTO_PACKAGING_DIR}/arvesto-sync.sysusers
  DESTINATION lib/sysusers.d RENAME arvesto-sync.conf)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME arvesto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ARVESTO_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "copies tax documents into an accounting office's client folders")
set(CPACK_PACKAGE_DESCRIPTION
  "Arvesto fills an accounting office's client folders from the archives\n"
  "that its tax tools write: ANAF declarations, e-invoices, SPV and\n"
  "e-Transport documents. It pairs every archive company folder with its\n"
  "client folders by tax id or name, copies every new document of every\n"
  "month into the month folder of each client, never replaces or loses a\n"
  "document, and logs every copy.\n"
  "\n"
  "The package holds the desktop program arvesto, the headless\n"
  "arvesto-sync, and the systemd service arvesto-sync.service that runs\n"
  "the sync on a file server.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${ARVESTO_PACKAGING_DIR}/postinst ${ARVESTO_PACKAGING_DIR}/prerm ${ARVESTO_PACKAGING_DIR}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
