# Tests of the Windows build that run under Wine beyond the unit tests: the packaged panel over ptys
# mapped as COM ports, the installer, and the screenshot. Only when cross-building on Linux.
if(NOT BUILD_TESTING OR NOT CMAKE_CROSSCOMPILING OR CMAKE_HOST_WIN32)
    return()
endif()

set(vorelin_windows_tools ${PROJECT_SOURCE_DIR}/tools/windows)

# Every button through the packaged panel onto ptys mapped as COM4 and COM12.
add_test(NAME wine_end_to_end_test COMMAND ${vorelin_windows_tools}/wine-e2e-test.sh ${PROJECT_BINARY_DIR})
set_tests_properties(wine_end_to_end_test PROPERTIES TIMEOUT 300)
