# What `make install` and the Debian package put on a Linux system: the
# program, its desktop entry for the application menu, its AppStream metainfo
# for software centres, and its icon in the hicolor theme.
include(GNUInstallDirs)

install(TARGETS brimvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/brimvale.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/linux/org.example.brimvale.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/dist/icons/hicolor
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
