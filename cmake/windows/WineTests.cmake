# Tests of the Windows build that run under Wine beyond the unit tests: the packaged panel over ptys
# mapped as COM ports, the installer, and the screenshot. Only when cross-building on Linux.
if(NOT BUILD_TESTING OR NOT CMAKE_CROSSCOMPILING OR CMAKE_HOST_WIN32)
    return()
endif()

set(vorelin_windows_tools ${PROJECT_SOURCE_DIR}/tools/windows)

# Every button through the packaged panel onto simulated boards at COM4 and COM12, then onto the one
# in its own process. The boards on the ports are the Linux vorelin-board, from the default build.
set(VORELIN_HOST_BOARD "${PROJECT_SOURCE_DIR}/build/board/vorelin-board" CACHE FILEPATH
    "The Linux vorelin-board that serves the Wine end-to-end test's ports")
add_test(NAME wine_end_to_end_test COMMAND ${vorelin_windows_tools}/wine-e2e-test.sh ${PROJECT_BINARY_DIR} ${VORELIN_HOST_BOARD})
set_tests_properties(wine_end_to_end_test PROPERTIES TIMEOUT 300)

# The portable zip's file list, and every import of what it carries.
add_test(NAME windows_zip_contents_test COMMAND ${vorelin_windows_tools}/zip-contents-test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(windows_zip_contents_test PROPERTIES TIMEOUT 120)

# The installer run silently, the installed panel started, then uninstalled.
add_test(NAME wine_installer_test COMMAND ${vorelin_windows_tools}/wine-installer-test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(wine_installer_test PROPERTIES TIMEOUT 400)
