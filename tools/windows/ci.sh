#!/usr/bin/env bash
# CI for Windows: cross-builds the windows preset, runs its tests (unit tests, end to end, installer and
# zip, all under Wine, and a second build of the packages that must match the first), and leaves the
# installer and the zip in build-windows/package/. Each step's time is printed, to keep an eye on CI's
# limit on a 2-core machine.
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=
for tool in x86_64-w64-mingw32-g++-posix wine wineserver makensis rsvg-convert convert Xvfb xdotool import \
    unzip python3; do
    command -v "$tool" >/dev/null || missing+=" $tool"
done
[[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=" googletest(sources)"
if [[ -n $missing ]]; then
    echo "windows ci: missing$missing (tools/deps.sh installs the windows group)" >&2
    exit 1
fi

step() {
    local name=$1 start=$SECONDS
    shift
    echo "=== windows ci: $name"
    "$@"
    echo "=== windows ci: $name took $((SECONDS - start)) s"
}

# The Wine end-to-end test drives the Linux simulated board through the prefix's COM ports.
if [[ ! -x build/board/vorelin-board ]]; then
    step "the simulated board for the Wine tests" bash -c \
        'cmake --preset default >/dev/null && cmake --build --preset default --target vorelin-board'
fi
step "build" tools/windows/build.sh
step "tests under Wine" ctest --preset windows
# The packages shipped are the ones the tests built and checked (build-windows/test-packages/).
rm -rf build-windows/package
mkdir -p build-windows/package
cp build-windows/test-packages/vorelin-*-windows-x64.exe build-windows/test-packages/vorelin-*-windows-x64.zip \
    build-windows/package/
ls -l build-windows/package/vorelin-*-windows-x64.exe build-windows/package/vorelin-*-windows-x64.zip
