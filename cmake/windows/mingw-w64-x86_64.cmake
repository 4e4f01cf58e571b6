# Toolchain for the 64-bit Windows build: Debian's mingw-w64 (posix threads) against a Qt for Windows
# in VORELIN_WINDOWS_QT; on a Windows host the same preset builds natively with the compiler on PATH.
if(NOT VORELIN_WINDOWS_QT AND DEFINED ENV{VORELIN_WINDOWS_QT})
    set(VORELIN_WINDOWS_QT "$ENV{VORELIN_WINDOWS_QT}")
endif()
set(VORELIN_WINDOWS_QT "${VORELIN_WINDOWS_QT}" CACHE PATH "Folder of the Qt 6.4 for Windows to build against")
# SDL2 for Windows (the gamepads), found the same way.
if(NOT VORELIN_WINDOWS_SDL2 AND DEFINED ENV{VORELIN_WINDOWS_SDL2})
    set(VORELIN_WINDOWS_SDL2 "$ENV{VORELIN_WINDOWS_SDL2}")
endif()
set(VORELIN_WINDOWS_SDL2 "${VORELIN_WINDOWS_SDL2}" CACHE PATH "Folder of the SDL2 for Windows to build against")
# try_compile re-reads this file in a fresh project: hand the Qt and SDL2 locations on to it.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORELIN_WINDOWS_QT VORELIN_WINDOWS_SDL2)

if(CMAKE_HOST_WIN32)
    # MSYS2 UCRT64 or the Qt installer's MinGW: Qt is found through CMAKE_PREFIX_PATH as usual.
    foreach(dir IN ITEMS "${VORELIN_WINDOWS_QT}" "${VORELIN_WINDOWS_SDL2}")
        if(dir)
            list(APPEND CMAKE_PREFIX_PATH "${dir}")
        endif()
    endforeach()
    return()
endif()

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT VORELIN_WINDOWS_QT)
    message(FATAL_ERROR "VORELIN_WINDOWS_QT is not set: give the folder of a Qt 6.4 for Windows "
                        "(tools/windows/build.sh unpacks the project's own into the build tree)")
endif()
if(NOT VORELIN_WINDOWS_SDL2)
    message(FATAL_ERROR "VORELIN_WINDOWS_SDL2 is not set: give the folder of an SDL2 for Windows "
                        "(tools/windows/build.sh unpacks the project's own into the build tree)")
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${VORELIN_WINDOWS_QT}" "${VORELIN_WINDOWS_SDL2}")
list(APPEND CMAKE_PREFIX_PATH "${VORELIN_WINDOWS_QT}" "${VORELIN_WINDOWS_SDL2}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Qt's code generators (moc, rcc, uic) come from the build machine's Qt of the same version.
set(QT_HOST_PATH /usr CACHE PATH "Qt for the build machine")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "CMake files of the build machine's Qt")

# Test programs run under Wine, each in a prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../../tools/windows/wine-run.sh;--dlls;${VORELIN_WINDOWS_SDL2}/bin;${VORELIN_WINDOWS_QT}")

# The compiler's own run-time DLLs, which every Windows package and every run under Wine needs.
set(VORELIN_MINGW_RUNTIME_DIRS /usr/lib/gcc/x86_64-w64-mingw32/12-posix /usr/x86_64-w64-mingw32/lib)
