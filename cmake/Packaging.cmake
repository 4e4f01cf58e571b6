# Installed files beyond the executables, and the packages CPack builds: a .deb here, Windows installers there.
set(CPACK_PACKAGE_NAME vorelin)
set(CPACK_PACKAGE_VENDOR "Team Morvaine")
set(CPACK_PACKAGE_CONTACT "Team Morvaine <vorelin@invalid.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Remote-control panel for a serial motor board")
# Lines kept under 80 columns: apt shows them as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "A Japanese desktop panel that drives a motor-driven vehicle whose\n"
       "microcontroller board hangs on a serial line: forward, reverse, stop and\n"
       "turns, motor speed up and down, and one of eight LEDs. Every press sends\n"
       "exactly one ASCII byte at 9600 baud, 8N1; the board's replies to the speed\n"
       "buttons are shown as received.\n"
       "\n"
       "vorelin-board, a simulated board on a pseudo-terminal, lets the panel be\n"
       "tried without hardware.")
# The packaged binaries ship without debug info; the build tree keeps it for debugging.
set(CPACK_STRIP_FILES ON)
# Every package names the version --version prints: a development build's names its commit.
set(CPACK_PACKAGE_VERSION ${VORELIN_VERSION})

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/PackagingWindows.cmake)
else()
    set(vorelin_docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

    install(FILES ${PROJECT_SOURCE_DIR}/data/vorelin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/vorelin.svg
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${vorelin_docdir})
    # A teacher's starting point for /etc/xdg/Vorelin/vorelin.conf; the panel never writes one.
    install(FILES ${PROJECT_SOURCE_DIR}/data/vorelin.conf.example DESTINATION ${vorelin_docdir})

    # A release without its changelog entry would ship a package whose changelog contradicts its version.
    file(STRINGS ${PROJECT_SOURCE_DIR}/data/changelog vorelin_changelog_head LIMIT_COUNT 1)
    string(REGEX MATCH "^vorelin \\(([^)]*)\\)" vorelin_changelog_entry "${vorelin_changelog_head}")
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "data/changelog's newest entry is for \"${CMAKE_MATCH_1}\" but the project is version "
                            "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION} at the top of data/changelog")
    endif()
    # Debian wants the changelog and manual pages gzipped; compressed into the build tree without name or
    # time stamp (-n), so that the same sources give the same package.
    # With VERSIONED, the file names the version as --version prints it where it says @VORELIN_VERSION@
    # (the manual pages' headings).
    function(vorelin_install_gzipped source destination)
        cmake_parse_arguments(PARSE_ARGV 2 arg VERSIONED "" "")
        get_filename_component(name ${source} NAME)
        set(staged ${CMAKE_CURRENT_BINARY_DIR}/packaging/${destination}/${name})
        if(arg_VERSIONED)
            set(versioned ${CMAKE_CURRENT_BINARY_DIR}/packaging/versioned/${name})
            configure_file(${source} ${versioned} @ONLY)
            set(source ${versioned})
        endif()
        add_custom_command(
            OUTPUT ${staged}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${staged}
            COMMAND gzip -9nf ${staged}
            DEPENDS ${source}
            COMMENT "Compressing ${name} for the package"
            VERBATIM)
        string(MAKE_C_IDENTIFIER ${name} target)
        add_custom_target(vorelin_gz_${target} ALL DEPENDS ${staged}.gz)
        install(FILES ${staged}.gz DESTINATION ${destination})
    endfunction()
    # A development build's changelog says which commit it is, on top of the release entries, dated by
    # the commit so that the same commit gives the same package.
    set(vorelin_changelog ${PROJECT_SOURCE_DIR}/data/changelog)
    if(NOT VORELIN_VERSION STREQUAL PROJECT_VERSION)
        file(READ ${PROJECT_SOURCE_DIR}/data/changelog vorelin_release_entries)
        set(vorelin_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
        file(CONFIGURE OUTPUT ${vorelin_changelog} CONTENT
"vorelin (${VORELIN_VERSION}) UNRELEASED; urgency=medium

  * Development build of commit ${VORELIN_COMMIT}, after ${PROJECT_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${VORELIN_COMMIT_DATE}

${vorelin_release_entries}" @ONLY)
    endif()
    vorelin_install_gzipped(${vorelin_changelog} ${vorelin_docdir})
    vorelin_install_gzipped(${PROJECT_SOURCE_DIR}/data/vorelin.1 ${CMAKE_INSTALL_MANDIR}/man1 VERSIONED)
    vorelin_install_gzipped(${PROJECT_SOURCE_DIR}/data/vorelin-board.1 ${CMAKE_INSTALL_MANDIR}/man1 VERSIONED)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KeepOnlyThisDeb.cmake)
    set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
    # qt6-translations-l10n: the panel loads Qt's own Japanese texts (qtbase_ja.qm) at start;
    # libfontconfig1: the panel reads the font configuration itself, ahead of Qt (the version is the
    # one Debian's shlibs file asks for); libxcb-xkb1: the panel asks the X server for detectable
    # auto-repeat on Qt's connection itself; libsdl2-2.0-0: the gamepads, read through SDL's
    # game-controller layout (the versions from their shlibs files too).
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libc6 (>= 2.34), libstdc++6 (>= 12), libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6serialport6 (>= 6.4), libfontconfig1 (>= 2.13), libxcb-xkb1 (>= 1.15), libsdl2-2.0-0 (>= 2.26.5+dfsg), qt6-qpa-plugins, qt6-wayland, fonts-ipafont-gothic, qt6-translations-l10n")
    include(CPack)
endif()
