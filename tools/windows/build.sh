#!/usr/bin/env bash
# Configures and builds the 64-bit Windows panel (preset "windows", folder build-windows/) with Debian's
# mingw-w64. Qt for Windows: the folder given as the first argument or in VORELIN_WINDOWS_QT, else the
# project's prebuilt one (shared/toolchains/qt-6.4.2-mingw-w64.tar.xz beside the checkout), unpacked
# into the build tree once. SDL2 for Windows likewise: VORELIN_WINDOWS_SDL2, else
# shared/toolchains/sdl2-2.26.5-mingw-w64.tar.xz.
# Usage: tools/windows/build.sh [QT_FOR_WINDOWS_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
source_dir=$PWD
build_dir=$source_dir/build-windows

qt=${1:-${VORELIN_WINDOWS_QT:-}}
if [[ -z $qt ]]; then
    archive=${VORELIN_WINDOWS_QT_ARCHIVE:-$source_dir/../shared/toolchains/qt-6.4.2-mingw-w64.tar.xz}
    if [[ ! -f $archive ]]; then
        echo "build.sh: Qt for Windows not found at $archive; give its folder as the first argument" >&2
        exit 2
    fi
    qt=$build_dir/qt-6.4.2-mingw-w64
    stamp=$build_dir/qt-unpacked.stamp
    if [[ ! -f $stamp || $archive -nt $stamp ]]; then
        rm -rf "$qt"
        mkdir -p "$build_dir"
        tar -C "$build_dir" -xJf "$archive"
        touch "$stamp"
    fi
fi
if [[ ! -f $qt/lib/cmake/Qt6/Qt6Config.cmake ]]; then
    echo "build.sh: $qt is not a Qt 6 for Windows (no lib/cmake/Qt6/Qt6Config.cmake)" >&2
    exit 2
fi

sdl2=${VORELIN_WINDOWS_SDL2:-}
if [[ -z $sdl2 ]]; then
    archive=${VORELIN_WINDOWS_SDL2_ARCHIVE:-$source_dir/../shared/toolchains/sdl2-2.26.5-mingw-w64.tar.xz}
    if [[ ! -f $archive ]]; then
        echo "build.sh: SDL2 for Windows not found at $archive; give its folder in VORELIN_WINDOWS_SDL2" >&2
        exit 2
    fi
    sdl2=$build_dir/sdl2-2.26.5-mingw-w64
    stamp=$build_dir/sdl2-unpacked.stamp
    if [[ ! -f $stamp || $archive -nt $stamp ]]; then
        rm -rf "$sdl2"
        mkdir -p "$build_dir"
        tar -C "$build_dir" -xJf "$archive"
        touch "$stamp"
    fi
fi
if [[ ! -f $sdl2/lib/cmake/SDL2/SDL2Config.cmake ]]; then
    echo "build.sh: $sdl2 is not an SDL2 for Windows (no lib/cmake/SDL2/SDL2Config.cmake)" >&2
    exit 2
fi

VORELIN_WINDOWS_QT=$(realpath "$qt") VORELIN_WINDOWS_SDL2=$(realpath "$sdl2") cmake --preset windows \
    -DVORELIN_WINDOWS_QT="$(realpath "$qt")" -DVORELIN_WINDOWS_SDL2="$(realpath "$sdl2")"
cmake --build --preset windows
