# The Windows packages built by CPack: an NSIS installer (64-bit, Japanese, under Program Files, with a
# Start-menu entry and an uninstaller) and a portable zip. Both hold exactly what the panel loads: its
# Qt DLLs and two plugins, the compiler's run-time DLLs, and Qt's Japanese translation.
set(VORELIN_WINDOWS_QT_DIR "${Qt6_DIR}/../../.." CACHE PATH "Qt for Windows whose DLLs the packages carry")
get_filename_component(VORELIN_WINDOWS_QT_DIR "${VORELIN_WINDOWS_QT_DIR}" ABSOLUTE)

set(vorelin_qt_dlls Qt6Core Qt6Gui Qt6Widgets Qt6SerialPort)
foreach(dll IN LISTS vorelin_qt_dlls)
    install(FILES "${VORELIN_WINDOWS_QT_DIR}/bin/${dll}.dll" DESTINATION .)
endforeach()
install(FILES "${VORELIN_WINDOWS_QT_DIR}/plugins/platforms/qwindows.dll" DESTINATION platforms)
install(FILES "${VORELIN_WINDOWS_QT_DIR}/plugins/styles/qwindowsvistastyle.dll" DESTINATION styles)

# The compiler's run-time: beside the cross compiler on Debian, beside the compiler itself on MSYS2.
get_filename_component(vorelin_compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
foreach(dll libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
    find_file(VORELIN_RUNTIME_${dll} ${dll}.dll HINTS ${VORELIN_MINGW_RUNTIME_DIRS} "${vorelin_compiler_dir}"
        NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
    if(NOT VORELIN_RUNTIME_${dll})
        message(FATAL_ERROR "${dll}.dll not found beside the compiler: the Windows packages need it")
    endif()
    install(FILES "${VORELIN_RUNTIME_${dll}}" DESTINATION .)
endforeach()

# Qt's own texts (standard buttons of the message boxes, the context menu of the port box) in Japanese;
# the panel looks for them in translations/ beside the program.
find_file(VORELIN_QTBASE_JA qtbase_ja.qm
    HINTS "${VORELIN_WINDOWS_QT_DIR}/translations" "${VORELIN_WINDOWS_QT_DIR}/share/qt6/translations"
          /usr/share/qt6/translations
    NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT VORELIN_QTBASE_JA)
    message(FATAL_ERROR "qtbase_ja.qm not found: install Debian's qt6-translations-l10n or set VORELIN_QTBASE_JA")
endif()
install(FILES "${VORELIN_QTBASE_JA}" DESTINATION translations)
# The serial port module's texts: the reasons Qt gives for a port that would not open.
find_file(VORELIN_QTSERIALPORT_JA qtserialport_ja.qm
    HINTS "${VORELIN_WINDOWS_QT_DIR}/translations" "${VORELIN_WINDOWS_QT_DIR}/share/qt6/translations"
          /usr/share/qt6/translations
    NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT VORELIN_QTSERIALPORT_JA)
    message(FATAL_ERROR "qtserialport_ja.qm not found: install Debian's qt6-translations-l10n or set VORELIN_QTSERIALPORT_JA")
endif()
install(FILES "${VORELIN_QTSERIALPORT_JA}" DESTINATION translations)

# The symbols in the DLLs as shipped (libstdc++ alone carries 20 MB of them) help no one who runs the
# panel; stripped, the packages are under half the size and quicker to build.
if(CMAKE_STRIP)
    install(CODE "
        file(GLOB_RECURSE vorelin_binaries \"\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\${CMAKE_INSTALL_PREFIX}/*.exe\")
        foreach(binary IN LISTS vorelin_binaries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
endif()

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Vorelin)
set(CPACK_PACKAGE_VENDOR "Team Morvaine")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "モーター基板のリモコン操作パネル")
set(CPACK_PACKAGE_FILE_NAME "vorelin-${PROJECT_VERSION}-windows-x64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vorelin)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Vorelin)
set(CPACK_PACKAGE_EXECUTABLES vorelin Vorelin)
# Our own NSIS.template.in (cmake/windows/) makes a 64-bit Unicode installer with Japanese texts:
# Debian's NSIS defaults to 32-bit stubs, which a 64-bit-only Windows or Wine cannot start.
list(PREPEND CMAKE_MODULE_PATH "${CMAKE_CURRENT_LIST_DIR}/windows")
set(CPACK_NSIS_PACKAGE_NAME Vorelin)
set(CPACK_NSIS_DISPLAY_NAME Vorelin)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON "${PROJECT_BINARY_DIR}/app/vorelin.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_BINARY_DIR}/app/vorelin.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME vorelin.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A second Start-menu entry opens the panel with the simulated board in its own process; the zip
# has vorelin-simulated-board.cmd beside the program for the same with one click.
set(vorelin_simulated_entry "Vorelin（模擬ボード）")
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$SMPROGRAMS\\$STARTMENU_FOLDER\\${vorelin_simulated_entry}.lnk' '$INSTDIR\\vorelin.exe' '--simulated-board'")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$SMPROGRAMS\\$MUI_TEMP\\${vorelin_simulated_entry}.lnk'")
install(FILES "${PROJECT_SOURCE_DIR}/app/windows/vorelin-simulated-board.cmd" DESTINATION .)
include(CPack)
