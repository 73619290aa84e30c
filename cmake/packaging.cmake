# What `cmake --install` puts where, and the Debian package CPack makes of it.
# Included from the top-level CMakeLists.txt once every target exists.
#
#   cmake --install build --prefix /usr/local     (DESTDIR=... for a staging root)
#   cd build && cpack -G DEB                      -> panelquill_<version>_<arch>.deb
#
# tests/install/expected-files.txt lists every file installed; the install_*
# tests hold the install and the package to it.

include(GNUInstallDirs)

# The reverse-DNS name the desktop knows the program by: the desktop entry,
# the icon and the metainfo file are all named after it.
set(PANELQUILL_APP_ID com.vorlindek.Panelquill)

install(TARGETS panelquill panelquill-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(UNIX AND NOT APPLE)
    set(PANELQUILL_DATA ${PROJECT_SOURCE_DIR}/data)

    install(FILES ${PANELQUILL_DATA}/${PANELQUILL_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PANELQUILL_DATA}/${PANELQUILL_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

    # The icon theme's sizes, rendered from the SVG by data/icons/render-icons.sh.
    foreach(size 16 24 32 48 64 128 256)
        install(FILES ${PANELQUILL_DATA}/icons/${size}x${size}/${PANELQUILL_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${PANELQUILL_DATA}/icons/${PANELQUILL_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    # Man pages go compressed, as Debian's policy and man-db expect; -n
    # leaves the name and time out, so the same page gives the same bytes.
    find_program(GZIP gzip REQUIRED)
    set(man_page ${PROJECT_BINARY_DIR}/panelquill-cli.1.gz)
    add_custom_command(OUTPUT ${man_page}
        COMMAND ${GZIP} -9n -c ${PANELQUILL_DATA}/panelquill-cli.1 > ${man_page}
        DEPENDS ${PANELQUILL_DATA}/panelquill-cli.1
        COMMENT "Compressing the man page")
    add_custom_target(man_page ALL DEPENDS ${man_page})
    # Built with the CLI, so that installing the two programs alone has it.
    add_dependencies(panelquill-cli man_page)
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # Translations: there are none yet. When the window gets them (.qm files
    # from qt_add_translations, say), install them here as their own component,
    #     install(FILES ${qm_files}
    #         DESTINATION ${CMAKE_INSTALL_DATADIR}/panelquill/translations
    #         COMPONENT translations)
    # and add them to tests/install/expected-files.txt. `cmake --install` and
    # the Debian package take every component, so they need nothing more.
endif()

# The Debian package, from the same install rules. Its dependencies come from
# the shared libraries the programs link (dpkg-shlibdeps), plus the Qt plugins
# loaded at run time: the platform plugins the window cannot start without,
# and the image formats plugins that read WebP sheets.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(PANELQUILL_PACKAGE_MAINTAINER "Tessvane" CACHE STRING
        "Maintainer field of the Debian package, as Name <address>")

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGE_NAME panelquill)
    set(CPACK_PACKAGE_VENDOR VORLINDEK)
    set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Cut a sticker sheet into a ready sticker package")
    set(CPACK_PACKAGE_DESCRIPTION
        "Panelquill takes a sticker sheet (a 3x3 or 4x4 grid of drawings on a flat key\n"
        "colour), cuts out every cell, makes the key colour transparent and shrinks each\n"
        "cell to fit a transparent 370x320 canvas, with the main and tab images made from\n"
        "the first sticker. The package holds the desktop window, panelquill, and\n"
        "panelquill-cli, the same processor for batches, upload ZIPs and package checks.")
    string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
    set(CPACK_STRIP_FILES ON)

    set(CPACK_DEBIAN_PACKAGE_NAME panelquill)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PANELQUILL_PACKAGE_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-image-formats-plugins")
    # Qt's own Japanese catalogue, for the window's colour and file dialogs;
    # the window's own translation is built into it.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")

    include(CPack)
endif()

# The checks of the install and the package, in the normal build only: the
# sanitizers add nothing to them.
if(UNIX AND NOT APPLE AND NOT PANELQUILL_SANITIZE)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/install ${PROJECT_BINARY_DIR}/tests/install)
endif()
