# Tests of the Windows build that run under Wine beyond the unit tests: the packaged panel over ptys
# mapped as COM ports, the installer, and the screenshot. Only when cross-building on Linux.
if(NOT BUILD_TESTING OR NOT CMAKE_CROSSCOMPILING OR CMAKE_HOST_WIN32)
    return()
endif()
