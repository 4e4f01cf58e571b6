# The Windows packages built by CPack: an NSIS installer (64-bit, Japanese, under Program Files, with a
# Start-menu entry and an uninstaller) and a portable zip. Both hold exactly what the panel loads: its
# Qt DLLs and two plugins, SDL2's DLL (the gamepads), the compiler's run-time DLLs, and Qt's Japanese translation.
set(VORELIN_WINDOWS_QT_DIR "${Qt6_DIR}/../../.." CACHE PATH "Qt for Windows whose DLLs the packages carry")
get_filename_component(VORELIN_WINDOWS_QT_DIR "${VORELIN_WINDOWS_QT_DIR}" ABSOLUTE)

set(vorelin_qt_dlls Qt6Core Qt6Gui Qt6Widgets Qt6SerialPort)
foreach(dll IN LISTS vorelin_qt_dlls)
    install(FILES "${VORELIN_WINDOWS_QT_DIR}/bin/${dll}.dll" DESTINATION .)
endforeach()
install(FILES "${VORELIN_WINDOWS_QT_DIR}/plugins/platforms/qwindows.dll" DESTINATION platforms)
install(FILES "${VORELIN_WINDOWS_QT_DIR}/plugins/styles/qwindowsvistastyle.dll" DESTINATION styles)

# SDL2 as found for the build: the DLL beside its import library's folder.
get_target_property(vorelin_sdl2_dll SDL2::SDL2 IMPORTED_LOCATION_RELEASE)
if(NOT vorelin_sdl2_dll)
    get_target_property(vorelin_sdl2_dll SDL2::SDL2 IMPORTED_LOCATION)
endif()
get_filename_component(vorelin_sdl2_dir "${vorelin_sdl2_dll}/../.." ABSOLUTE)
install(FILES "${vorelin_sdl2_dll}" DESTINATION .)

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

# Qt's own texts in Japanese: qtbase's (standard buttons of the message boxes, the context menu of the
# port box) and the serial port module's (the reasons Qt gives for a port that would not open); the
# panel looks for them in translations/ beside the program.
foreach(module IN ITEMS QTBASE QTSERIALPORT)
    string(TOLOWER ${module} file)
    find_file(VORELIN_${module}_JA ${file}_ja.qm
        HINTS "${VORELIN_WINDOWS_QT_DIR}/translations" "${VORELIN_WINDOWS_QT_DIR}/share/qt6/translations"
              /usr/share/qt6/translations
        NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
    if(NOT VORELIN_${module}_JA)
        message(FATAL_ERROR "${file}_ja.qm not found: install Debian's qt6-translations-l10n or set VORELIN_${module}_JA")
    endif()
    install(FILES "${VORELIN_${module}_JA}" DESTINATION translations)
endforeach()
# Which Debian package the two translations came from, for the licence notice to name: the one that
# holds the qtbase file, asked of dpkg; elsewhere (no dpkg, or the files from Qt's own folder) it
# has to be given.
if(NOT VORELIN_QT_TRANSLATIONS_VERSION)
    execute_process(COMMAND dpkg-query -S "${VORELIN_QTBASE_JA}" OUTPUT_VARIABLE vorelin_qm_package
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE vorelin_qm_unknown)
    string(REGEX REPLACE ":.*" "" vorelin_qm_package "${vorelin_qm_package}")
    if(NOT vorelin_qm_unknown)
        execute_process(COMMAND dpkg-query -W "-f=\${source:Package} \${source:Version}" "${vorelin_qm_package}"
            OUTPUT_VARIABLE vorelin_qm_source OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT vorelin_qm_source MATCHES "^qt6-translations ([^ ]+)$")
        message(FATAL_ERROR "${VORELIN_QTBASE_JA} is not from Debian's qt6-translations: set VORELIN_QT_TRANSLATIONS_VERSION "
                            "and say in data/licenses/Qt.txt.in where the translations come from")
    endif()
    set(VORELIN_QT_TRANSLATIONS_VERSION ${CMAKE_MATCH_1} CACHE STRING "Version of Debian's qt6-translations the .qm files come from")
endif()
string(REPLACE "+" "%2B" VORELIN_QT_TRANSLATIONS_VERSION_URL "${VORELIN_QT_TRANSLATIONS_VERSION}")

# How Qt draws text on Windows, read beside the program (app/windows/qt.conf says why).
install(FILES ${PROJECT_SOURCE_DIR}/app/windows/qt.conf DESTINATION .)

# The symbols in the DLLs as shipped (libstdc++ alone carries 20 MB of them) help no one who runs the
# panel; stripped, the packages are under half the size and quicker to build. strip stamps each binary
# with the time of day unless SOURCE_DATE_EPOCH says otherwise: the commit's time keeps the bytes the
# same from one build of a commit to the next.
if(CMAKE_STRIP)
    install(CODE "
        include(\"${CMAKE_CURRENT_LIST_DIR}/windows/SourceDateEpoch.cmake\")
        vorelin_source_date_epoch(\"${PROJECT_SOURCE_DIR}\" epoch)
        set(ENV{SOURCE_DATE_EPOCH} \${epoch})
        file(GLOB_RECURSE vorelin_binaries \"\${CMAKE_INSTALL_PREFIX}/*.dll\" \"\${CMAKE_INSTALL_PREFIX}/*.exe\")
        foreach(binary IN LISTS vorelin_binaries)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${binary}\" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
endif()

# Licences, beside the program in both packages: ours, Qt's (LGPL-3.0, which builds on GPL-3.0), the
# libraries that Qt's build compiles into its DLLs from its own copies (build-qt-mingw.sh turns off
# every system one: zlib, PCRE2, FreeType, HarfBuzz, double-conversion; libpng and MD4C have none
# on Windows; libjpeg goes only into the JPEG plugin, which is not shipped), and the compiler
# run-time's. Written with Windows line ends, which every Windows viewer shows as lines.
set(VORELIN_QT_VERSION ${Qt6_VERSION})
set(vorelin_licenses ${PROJECT_BINARY_DIR}/packaging/licenses)
set(vorelin_license_files)
# The project has no contact address yet, only a stand-in (.invalid, .example) that the Debian
# package's fields need: the licences a user reads name none rather than one that reaches nobody.
file(READ ${PROJECT_SOURCE_DIR}/data/copyright vorelin_ours)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/copyright)
string(REGEX REPLACE "Upstream-Contact:[^\n]*@[^\n]*\\.(invalid|example)>?\n" "" vorelin_ours "${vorelin_ours}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright "${vorelin_ours}")
set(vorelin_license_pairs "${PROJECT_BINARY_DIR}/packaging/copyright|Vorelin.txt" "licenses/Qt.txt.in|Qt.txt" "licenses/LGPL-3.0.txt|LGPL-3.0.txt"
                          "licenses/GPL-3.0.txt|GPL-3.0.txt")
foreach(bundled IN ITEMS FreeType HarfBuzz libpng PCRE2 zlib double-conversion md4c Qt-bundled)
    list(APPEND vorelin_license_pairs "licenses/${bundled}.txt|${bundled}.txt")
endforeach()
list(APPEND vorelin_license_pairs "licenses/GCC-runtime.txt|GCC-runtime.txt" "licenses/winpthreads.txt|winpthreads.txt")
# The scripts that built the parts we ship from source (data/licenses/build/, copies of those kept
# with the prebuilt libraries), in licenses/build/ beside the notices that point at them: under the
# LGPL they are part of the source offered; SDL2's goes with SDL2.dll.
set(vorelin_build_scripts build-qt-mingw.sh build-sdl2-mingw.sh)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" VORELIN_SDL2_VERSION "${SDL2_VERSION}")
if(NOT VORELIN_SDL2_VERSION)
    # The prebuilt's name says which it is, where its CMake files do not.
    string(REGEX MATCH "sdl2-([0-9]+\\.[0-9]+\\.[0-9]+)" vorelin_sdl2_named "${vorelin_sdl2_dir}")
    set(VORELIN_SDL2_VERSION "${CMAKE_MATCH_1}")
endif()
file(READ "${vorelin_sdl2_dir}/share/licenses/SDL2/LICENSE.txt" VORELIN_SDL2_LICENSE)
list(APPEND vorelin_license_pairs "licenses/SDL2.txt.in|SDL2.txt")
foreach(script IN LISTS vorelin_build_scripts)
    install(FILES ${PROJECT_SOURCE_DIR}/data/licenses/build/${script} DESTINATION licenses/build)
endforeach()
foreach(pair IN LISTS vorelin_license_pairs)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    if(NOT IS_ABSOLUTE "${source}")
        set(source ${PROJECT_SOURCE_DIR}/data/${source})
    endif()
    configure_file(${source} ${vorelin_licenses}/${name} @ONLY NEWLINE_STYLE CRLF)
    list(APPEND vorelin_license_files ${name})
endforeach()
list(TRANSFORM vorelin_license_files PREPEND ${vorelin_licenses}/ OUTPUT_VARIABLE vorelin_license_paths)
install(FILES ${vorelin_license_paths} DESTINATION licenses)

# The installer's licence page: all of them in one text, introduced in Japanese. UTF-8 with its byte
# order mark, which is how a Unicode NSIS installer knows the text is not in the ANSI code page.
string(ASCII 239 187 191 vorelin_license_page)
string(APPEND vorelin_license_page
    "Vorelin とともにお届けするソフトウェアの使用許諾です。\r\n"
    "Vorelin は MIT ライセンス、Qt は GNU LGPL 3.0、コンパイラーのランタイム（libstdc++、libgcc）は "
    "GCC ランタイムライブラリ例外つきの GNU GPL 3.0、winpthreads は MIT ライセンスで配布されています。"
    "Qt の DLL に組み込まれた FreeType（FreeType License）、HarfBuzz（MIT）、libpng（libpng License）、"
    "PCRE2（BSD）、zlib（zlib License）、double-conversion（BSD）、MD4C（MIT）などは、それぞれの使用許諾に従います。")
string(APPEND vorelin_license_page "SDL2 は zlib ライセンスで、SDL2 に組み込まれた HIDAPI はその元のライセンスで配布されています。")
string(APPEND vorelin_license_page
    "同じ文書は、インストール先の licenses フォルダーにも入ります。Qt をソースから作り直す手順は Qt.txt に、"
    "それを作ったスクリプトは licenses\\build フォルダーにあります。\r\n")
foreach(name IN LISTS vorelin_license_files)
    file(READ ${vorelin_licenses}/${name} text)
    string(APPEND vorelin_license_page "\r\n==================== ${name} ====================\r\n\r\n${text}")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/packaging/license-page.txt "${vorelin_license_page}")

# The Start-menu entries, one line each: the entry's name, then what vorelin.exe is started with.
set(VORELIN_START_MENU_ENTRIES
    "Vorelin|"
    # The panel with the simulated board in its own process, for trying it with no board at all.
    "Vorelin（模擬ボード）|--simulated-board"
)
# The uninstaller's own entry beside them.
set(VORELIN_UNINSTALL_ENTRY "Vorelin のアンインストール")

# The installer test starts each entry as Windows would; it reads them here, one "name<TAB>arguments" a line.
set(vorelin_start_menu_create "  SetOutPath \"$INSTDIR\"\n")
set(vorelin_start_menu_delete "")
set(vorelin_start_menu_list "")
foreach(entry IN LISTS VORELIN_START_MENU_ENTRIES)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 arguments)
    # Working folder ($OUTDIR) the installed folder, so that the panel finds what lies beside it.
    string(APPEND vorelin_start_menu_create
        "  CreateShortCut \"$SMPROGRAMS\\$STARTMENU_FOLDER\\${name}.lnk\" \"$INSTDIR\\vorelin.exe\" \"${arguments}\" "
        "\"$INSTDIR\\vorelin.exe\" 0\n")
    string(APPEND vorelin_start_menu_delete "  Delete \"$SMPROGRAMS\\$MUI_TEMP\\${name}.lnk\"\n")
    string(APPEND vorelin_start_menu_list "${name}\t${arguments}\n")
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/packaging/start-menu-entries.txt "${vorelin_start_menu_list}")

set(CPACK_GENERATOR NSIS ZIP)
# What is set here reaches CPack as written: the NSIS lines below carry $ and \ of their own.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME Vorelin)
set(CPACK_PACKAGE_VENDOR "Team Morvaine")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "モーター基板のリモコン操作パネル")
set(VORELIN_WINDOWS_PACKAGE_NAME "vorelin-${VORELIN_VERSION}-windows-x64")
set(CPACK_PACKAGE_FILE_NAME ${VORELIN_WINDOWS_PACKAGE_NAME})
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vorelin)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Vorelin)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_BINARY_DIR}/packaging/license-page.txt)
set(CPACK_NSIS_PACKAGE_NAME Vorelin)
set(CPACK_NSIS_DISPLAY_NAME Vorelin)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON "${PROJECT_BINARY_DIR}/app/vorelin.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_BINARY_DIR}/app/vorelin.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME vorelin.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# What Explorer says of the installer and of the uninstaller it writes (the uninstaller's may not be
# the longer: it is written over the installer's in place).
set(VORELIN_INSTALLER_DESCRIPTION "Vorelin のセットアッププログラム")
set(VORELIN_UNINSTALLER_DESCRIPTION "Vorelin のアンインストーラー")
# Settings › Apps shows the size from here; SectionGetSize gives it in KiB, as the entry wants it.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "  SectionGetSize 0 $0\n  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}\" \"EstimatedSize\" $0")
# A room's settings from the command line of a silent install (`/S /port=3 /top_speed_steps=3`): each
# key of the panel's [panel] group, by its own name, into HKLM, where the panel reads them as the
# system's and no student can change them. The names are those of kSettingSpecs in panel/PanelSettings.h.
set(VORELIN_SETTING_KEYS port connect port_locked top_speed_steps gamepad replay keep_alive_ms board)
set(vorelin_settings_key "Software\\Vorelin\\vorelin")
string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS "\n  \${GetParameters} $R0")
foreach(key IN LISTS VORELIN_SETTING_KEYS)
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS "\n  ClearErrors\n  \${GetOptions} $R0 \"/${key}=\" $R1\n"
        "  IfErrors +2\n  WriteRegStr HKLM \"${vorelin_settings_key}\\panel\" \"${key}\" $R1")
endforeach()
# Uninstalled, nothing of it stays: the settings go with the program.
string(CONCAT CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "  DeleteRegKey HKLM \"${vorelin_settings_key}\"\n"
    "  DeleteRegKey /ifempty HKLM \"Software\\Vorelin\"")
# The zip has vorelin-simulated-board.cmd beside the program: the simulated-board entry in one click.
install(FILES "${PROJECT_SOURCE_DIR}/app/windows/vorelin-simulated-board.cmd" DESTINATION .)
set(CPACK_NSIS_CREATE_ICONS_EXTRA "${vorelin_start_menu_create}")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "${vorelin_start_menu_delete}")
# Every file in the packages dated from the commit and taken in name order, in both the zip and the
# installer: the same commit gives the same bytes.
find_program(VORELIN_PYTHON3 python3 REQUIRED)
set(CPACK_VORELIN_PYTHON ${VORELIN_PYTHON3})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows/PackageDates.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/windows/PackageZip.cmake)
set(CPACK_VORELIN_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# The installer script is CMake's own, with our changes made to it here; each change names the text it
# replaces, and a CMake whose template no longer has that text stops the configure rather than
# building an installer without the change.
include(${CMAKE_CURRENT_LIST_DIR}/windows/NsisTemplate.cmake)
vorelin_nsis_template(${PROJECT_BINARY_DIR}/packaging/nsis)
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_BINARY_DIR}/packaging/nsis)
include(CPack)
