#!/usr/bin/env bash
# Shows the panel under Xvfb and saves a PNG of its window: tools/screenshot.sh [out.png] [build-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$top/docs/panel.png}")
build=$(realpath -m "${2:-$top/build}")

if [ "${VORELIN_SCREENSHOT_INSIDE:-}" != 1 ]; then
  [ -x "$build/app/vorelin" ] || cmake --build "$build" --target vorelin
  VORELIN_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0" "$out" "$build"
fi

"$build/app/vorelin" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
fail() { echo "screenshot: $*" >&2; exit 1; }

. "$(dirname "$0")/wait-for.sh"

# --onlyvisible: found once the window is mapped and viewable.
id=$(timeout 20 xdotool search --sync --onlyvisible --name "Vorelin Produced by Team Morvaine" 2>/dev/null | head -n 1) ||
  true
[ -n "$id" ] || fail "the window did not appear"

# Xvfb starts its pointer at the middle of the screen, which is over 終了, drawn lighter when hovered.
xdotool mousemove --sync 1023 767
save_when_painted 10 "$id" "$out" || fail "the window was never painted"
echo "screenshot: $out"
