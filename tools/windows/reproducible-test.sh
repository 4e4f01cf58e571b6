#!/usr/bin/env bash
# The same commit gives the same Windows packages: makes vorelin.exe's generated parts (the icons
# rendered from data/vorelin.svg) afresh, builds the installer and the zip once more, later than
# REFERENCE_DIR's and in a folder of its own, and compares them byte for byte with those. A time kept
# by the build (a file time in the program's resources) or by the packaging shows as a difference.
# Usage: reproducible-test.sh WINDOWS_BUILD_DIR REFERENCE_DIR
set -euo pipefail
build=$(realpath "${1:?usage: reproducible-test.sh WINDOWS_BUILD_DIR REFERENCE_DIR}")
reference=$(realpath "${2:?usage: reproducible-test.sh WINDOWS_BUILD_DIR REFERENCE_DIR}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vorelin-again.XXXXXX")
trap 'rm -rf "$work"' EXIT

rm -rf "$build/panel/window/icons" "$build/app/vorelin.ico"
cmake --build "$build" --target vorelin >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
compared=0
for package in "$work"/vorelin-*-windows-x64.{exe,zip}; do
    name=$(basename "$package")
    if ! cmp -s "$package" "$reference/$name"; then
        echo "FAIL: $name differs between two builds ($(stat -c %s "$reference/$name") and $(stat -c %s "$package") bytes)"
        if [[ $name == *.zip ]]; then
            diff <(unzip -Zl "$reference/$name") <(unzip -Zl "$package") || true
        fi
        exit 1
    fi
    compared=$((compared + 1))
done
((compared == 2)) || { echo "FAIL: expected an installer and a zip, built $(ls "$work")"; exit 1; }
echo "reproducible: $(cd "$work" && ls vorelin-*-windows-x64.*) the same, byte for byte, in a second build"
