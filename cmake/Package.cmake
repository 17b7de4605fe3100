# What the program brings to the desktop, and the Debian package that installs it.
set(POTKIT_DESKTOP_FILE ${PROJECT_BINARY_DIR}/${POTKIT_APP_ID}.desktop)
set(POTKIT_METAINFO_FILE ${PROJECT_BINARY_DIR}/${POTKIT_APP_ID}.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/resources/potkit.desktop.in ${POTKIT_DESKTOP_FILE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/potkit.metainfo.xml.in ${POTKIT_METAINFO_FILE} @ONLY)
# The program finds the installed help document beside its folder of programs; the build tree has the
# same layout, so a program started from it finds the checkout's copy.
configure_file(${PROJECT_SOURCE_DIR}/resources/help.doc ${PROJECT_BINARY_DIR}/share/potkit/help.doc COPYONLY)

install(FILES ${POTKIT_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${POTKIT_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/potkit.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${POTKIT_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/help.doc DESTINATION ${CMAKE_INSTALL_DATADIR}/potkit)

# Packaging installs what was built and builds nothing itself (scripts/package builds first): the package
# test runs beside other tests, which must not see their programs rebuilt under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME potkit)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Potkit support <support@potkit.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bookkeeping for a group's common pot")
set(CPACK_PACKAGE_DESCRIPTION "Deposits in, group expenses split equally, a running balance per member,
statements and arrears notices by mail and spreadsheet export, kept in one
encrypted database file. The windows are in simplified Chinese.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries come from the programs themselves; the windows' Chinese texts need the CJK fonts, and the
# printed pages their own face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-arphic-uming")
include(CPack)
