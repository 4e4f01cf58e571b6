#!/usr/bin/env bash
# Shows the packaged Windows panel under Wine and Xvfb and saves a PNG of its window:
# tools/windows/screenshot.sh [out.png] [windows-build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$top/docs/panel-windows.png}")
build=$(realpath -m "${2:-$top/build-windows}")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$top/tools/windows/wine-test-lib.sh"
# shellcheck source=tools/wait-for.sh
source "$top/tools/wait-for.sh"

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$wine_test_root/zip" >"$wine_test_root/cpack.log" 2>&1 ||
    { cat "$wine_test_root/cpack.log" >&2; exit 1; }
app=$(zip_unpack "$(ls "$wine_test_root"/zip/vorelin-*-windows-x64.zip)")
wine_prefix_make
xvfb_start
wine "$app/vorelin.exe" >/dev/null 2>&1 &
id=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) || { echo "screenshot: the window did not appear" >&2; exit 1; }
save_when_painted 30 "$id" "$out" || { echo "screenshot: the window was never painted" >&2; exit 1; }
echo "screenshot: $out"
