# Tests of the Windows build that run under Wine beyond the unit tests: the packages themselves, the
# packaged panel over ptys mapped as COM ports, and the installer. Only when cross-building on Linux.
if(NOT BUILD_TESTING OR NOT CMAKE_CROSSCOMPILING OR CMAKE_HOST_WIN32)
    return()
endif()

set(vorelin_windows_tools ${PROJECT_SOURCE_DIR}/tools/windows)
# The packages are built once, as CI ships them, and every test below takes them from there.
set(vorelin_test_packages ${PROJECT_BINARY_DIR}/test-packages)
set(vorelin_test_package ${vorelin_test_packages}/${VORELIN_WINDOWS_PACKAGE_NAME})

add_test(NAME windows_packages COMMAND ${CMAKE_COMMAND} -DCPACK=${CMAKE_CPACK_COMMAND} -DCONFIG=${PROJECT_BINARY_DIR}/CPackConfig.cmake
    -DOUT=${vorelin_test_packages} -P ${CMAKE_CURRENT_LIST_DIR}/TestPackages.cmake)
set_tests_properties(windows_packages PROPERTIES FIXTURES_SETUP windows_packages TIMEOUT 300)
vorelin_test_labels(windows_packages package)

# A second build of the same packages, later and in another folder, gives the same bytes.
add_test(NAME windows_packages_reproducible_test
    COMMAND ${vorelin_windows_tools}/reproducible-test.sh ${PROJECT_BINARY_DIR} ${vorelin_test_packages})
set_tests_properties(windows_packages_reproducible_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 300)
vorelin_test_labels(windows_packages_reproducible_test package)

# Every button through the packaged panel onto simulated boards at COM4 and COM12, then onto the one
# in its own process. The boards on the ports are the Linux vorelin-board, from the default build.
set(VORELIN_HOST_BOARD "${PROJECT_SOURCE_DIR}/build/board/vorelin-board" CACHE FILEPATH
    "The Linux vorelin-board that serves the Wine end-to-end test's ports")
add_test(NAME wine_end_to_end_test
    COMMAND ${vorelin_windows_tools}/wine-e2e-test.sh ${vorelin_test_package}.zip ${VORELIN_HOST_BOARD}
        $<TARGET_FILE:vorelin_button_places>)
set_tests_properties(wine_end_to_end_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 300)
vorelin_test_labels(wine_end_to_end_test e2e)

# The portable zip's file list, its licences, and every import of what it carries.
add_test(NAME windows_zip_contents_test COMMAND ${vorelin_windows_tools}/zip-contents-test.sh ${vorelin_test_package}.zip)
set_tests_properties(windows_zip_contents_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 120)
vorelin_test_labels(windows_zip_contents_test package)

# --help and --version typed in a console, redirected to a file and with no console at all; the
# version printed against the program's resources and the package's name.
add_test(NAME wine_console_test COMMAND ${vorelin_windows_tools}/wine-console-test.sh ${vorelin_test_package}.zip)
set_tests_properties(wine_console_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 200)
vorelin_test_labels(wine_console_test package)

# The installer run silently, every Start-menu entry started, then uninstalled to nothing.
add_test(NAME wine_installer_test
    COMMAND ${vorelin_windows_tools}/wine-installer-test.sh ${PROJECT_BINARY_DIR} ${vorelin_test_package}.exe
        $<TARGET_FILE:vorelin_button_places>)
set_tests_properties(wine_installer_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 400)
vorelin_test_labels(wine_installer_test package)

# Installed again over itself: yes to removing the old version and then Cancel leaves it whole; run
# through, one install's files under one uninstaller, which leaves a file of the user's alone.
add_test(NAME wine_reinstall_test COMMAND ${vorelin_windows_tools}/wine-reinstall-test.sh ${vorelin_test_package}.exe)
set_tests_properties(wine_reinstall_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 400)
vorelin_test_labels(wine_reinstall_test package)

# The room's settings from the registry: HKLM's keys locked, HKCU's only lowering a limit; the silent
# installer's options written as HKLM's keys, and taken away by the uninstaller.
add_test(NAME wine_settings_test
    COMMAND ${vorelin_windows_tools}/wine-settings-test.sh ${vorelin_test_package}.zip ${vorelin_test_package}.exe)
set_tests_properties(wine_settings_test PROPERTIES FIXTURES_REQUIRED windows_packages TIMEOUT 200)
vorelin_test_labels(wine_settings_test package)
