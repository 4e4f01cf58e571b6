# vorelin_nsis_template(FOLDER): writes FOLDER/NSIS.template.in, CMake's own installer template with our
# changes, for CPack to find through CMAKE_MODULE_PATH. Each change names the text it replaces: a CMake
# whose template lacks that text stops here, instead of giving an installer without the change.
function(vorelin_nsis_template folder)
    set(source ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
    file(READ ${source} template)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})

    # A function, not a macro: a macro would read the backslashes of NSIS's $\n as escapes once more.
    function(change old new)
        string(FIND "${template}" "${old}" at)
        if(at EQUAL -1)
            message(FATAL_ERROR "${source} no longer holds \"${old}\": see cmake/windows/NsisTemplate.cmake")
        endif()
        string(REPLACE "${old}" "${new}" template "${template}")
        set(template "${template}" PARENT_SCOPE)
    endfunction()

    # Debian's NSIS builds 32-bit stubs by default, which a 64-bit-only Windows (or Wine) cannot start.
    change("; CPack install script designed for a nmake build"
           "Unicode true\nTarget amd64-unicode\n; CPack install script designed for a nmake build")

    # Japanese only, whatever the language of the Windows it runs on; the window it installs is Japanese.
    # The version block follows the language it is written in; its numbers and texts are those of the
    # program it installs.
    set(version ${VORELIN_VERSION4})
    set(japanese "  !insertmacro MUI_LANGUAGE \"Japanese\"\n")
    foreach(key IN ITEMS "ProductName|Vorelin" "ProductVersion|${VORELIN_VERSION}" "CompanyName|Team Morvaine"
                         "LegalCopyright|${VORELIN_COPYRIGHT}" "FileDescription|${VORELIN_INSTALLER_DESCRIPTION}"
                         "FileVersion|${VORELIN_VERSION}")
        string(REPLACE "|" "\" \"" key "${key}")
        string(APPEND japanese "  VIAddVersionKey /LANG=\${LANG_JAPANESE} \"${key}\"\n")
    endforeach()
    string(APPEND japanese "  VIProductVersion ${version}\n  VIFileVersion ${version}\n")
    string(APPEND japanese "  InstallButtonText \"インストール\"\n  UninstallButtonText \"削除(&U)\"\n")
    # The uninstaller is made from the installer and carries its version block: makensis has its
    # description rewritten in place, which is why the installer's is the longer of the two. NSIS's
    # self-check of the uninstaller covers those bytes, and goes; the installer that writes the
    # uninstaller keeps its own.
    string(APPEND japanese "  !uninstfinalize '\"${VORELIN_PYTHON3}\" \"${PROJECT_SOURCE_DIR}/tools/windows/pe-resources.py\" "
        "--set-nsis FileDescription \"${VORELIN_UNINSTALLER_DESCRIPTION}\" \"%1\"' = 0\n")
    change("  !insertmacro MUI_LANGUAGE \"English\" ;first language is the default language\n" "@VORELIN_LANGUAGES@")
    string(REGEX REPLACE "  !insertmacro MUI_LANGUAGE \"[A-Za-z]+\"\n" "" template "${template}")
    change("@VORELIN_LANGUAGES@" "${japanese}")

    # The options page offers to put the folder on PATH, which a window program has no use for, in
    # texts that stay English.
    change("  Page custom InstallOptionsPage\n" "")

    # CPack writes the options file afresh for each package, and NSIS would keep the time it was written.
    foreach(use IN ITEMS "  ReserveFile \"NSIS.InstallOptions.ini\"\n"
                         "    !insertmacro MUI_INSTALLOPTIONS_EXTRACT \"NSIS.InstallOptions.ini\"\n")
        change("${use}" "  SetDateSave off\n${use}  SetDateSave on\n")
    endforeach()

    change("@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\\n$\\nDo you want to uninstall the old version before installing the new one?"
           "@CPACK_NSIS_PACKAGE_NAME@ はすでにインストールされています。$\\n$\\n新しい版を入れる前に、古い版をアンインストールしますか？")
    # The old version goes only once the new one is about to be written. Removed when the question is
    # answered, it was gone for good if the installer was then cancelled, and its uninstaller, which
    # runs in place and cannot delete itself, was left behind alone. Here the answer is only kept.
    change("  Var IS_DEFAULT_INSTALLDIR\n" "  Var IS_DEFAULT_INSTALLDIR\n  Var OLD_UNINSTALLER\n  Var OLD_FOLDER\n")
    string(CONCAT run_old "  ExecWait '\"$0\" /S _?=$3' ;Do not copy the uninstaller to a temp file\n\n"
        "  IfErrors uninst_failed inst\nuninst_failed:\n  MessageBox MB_OK|MB_ICONSTOP \"Uninstall failed.\"\n  Abort\n")
    change("${run_old}" "  StrCpy $OLD_UNINSTALLER $0\n  StrCpy $OLD_FOLDER $3\n")
    # First thing in the section that writes the files: nothing has changed before the user can no
    # longer cancel. The uninstaller is left to delete what its own version installed; then it and its
    # folder, if empty, go, and the new uninstaller owns all there is.
    string(CONCAT remove_old
        "  StrCmp $OLD_UNINSTALLER \"\" old_version_gone\n"
        "  ClearErrors\n"
        "  ExecWait '\"$OLD_UNINSTALLER\" /S _?=$OLD_FOLDER' $0\n"
        "  IfErrors old_version_stays\n"
        "  StrCmp $0 0 0 old_version_stays\n"
        "  Delete \"$OLD_UNINSTALLER\"\n"
        "  RMDir \"$OLD_FOLDER\"\n"
        "  Goto old_version_gone\n"
        "old_version_stays:\n"
        "  MessageBox MB_OK|MB_ICONSTOP \"古い版をアンインストールできませんでした。「設定」の「アプリ」から Vorelin をアンインストールしてから、もう一度インストールしてください。\" /SD IDOK\n"
        "  Abort\n"
        "old_version_gone:\n")
    change("Section \"-Core installation\"\n" "Section \"-Core installation\"\n${remove_old}")

    # Our name where NSIS's would stand at the foot of every page. Set by CPack, it would come with a
    # /TRIMLEFT that makensis refuses for a 64-bit installer.
    change("@CPACK_NSIS_BRANDING_TEXT_CODE@" "BrandingText \"Vorelin ${VORELIN_VERSION}\"")

    # The files one by one in name order, as PackageDates.cmake lists them beside the staging folder:
    # File /r would take them in the order the file system lists them, which differs between machines.
    change("@CPACK_NSIS_FULL_INSTALL@" "!include \"\${INST_DIR}-files.nsh\"")

    # The bottom buttons are as wide as NSIS's English, and Japanese Windows fonts draw NSIS's own
    # Japanese wider: 「インストール(I)」 lost its end, the uninstaller's half-width ｱﾝｲﾝｽﾄｰﾙ came out
    # squeezed, and its 「アンインストール元:」 was cut to 「アンインストー」. Shorter words fit.
    string(CONCAT confirm "  !define MUI_UNCONFIRMPAGE_TEXT_TOP \"Vorelin を次のフォルダから削除します。「削除」を押すと始まります。\"\n"
        "  !define MUI_UNCONFIRMPAGE_TEXT_LOCATION \"フォルダ:\"\n  !insertmacro MUI_UNPAGE_CONFIRM\n")
    change("  !insertmacro MUI_UNPAGE_CONFIRM\n" "${confirm}")
    change("Uninstall.lnk" "${VORELIN_UNINSTALL_ENTRY}.lnk")

    # The finish page offers to start the panel, in our words rather than NSIS's 「… を実行」. CPack's own
    # setting would look for it under bin\.
    change("@CPACK_NSIS_INSTALLER_MUI_FINISHPAGE_RUN_CODE@"
           "!define MUI_FINISHPAGE_RUN \"$INSTDIR\\vorelin.exe\"\n!define MUI_FINISHPAGE_RUN_TEXT \"Vorelin を起動\"")

    # Ours gone, the vendor's key goes too when nothing else of the vendor's is left in it.
    change("  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n"
           "  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@\"\n  DeleteRegKey /ifempty SHCTX \"Software\\@CPACK_PACKAGE_VENDOR@\"\n")

    # The silent install's settings options are read with FileFunc's GetParameters and GetOptions.
    change("  !include \"MUI.nsh\"\n" "  !include \"MUI.nsh\"\n  !include \"FileFunc.nsh\"\n")

    file(WRITE ${folder}/NSIS.template.in "${template}")
endfunction()
