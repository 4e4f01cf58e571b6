#!/usr/bin/env bash
# Shows a window under Xvfb and saves a PNG of it: tools/screenshot.sh [out.png] [build-dir] [panel|board]
# panel (the default): the panel as it starts. board: vorelin --simulated-board, driven through the
# panel's buttons along a short path, and the board's window after it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
what=${3:-panel}
case $what in
  panel) default_out=$top/docs/panel.png ;;
  board) default_out=$top/docs/board.png ;;
  *) echo "screenshot: unknown window '$what' (panel or board)" >&2; exit 2 ;;
esac
out=$(realpath -m "${1:-$default_out}")
build=$(realpath -m "${2:-$top/build}")

if [ "${VORELIN_SCREENSHOT_INSIDE:-}" != 1 ]; then
  [ -x "$build/app/vorelin" ] || cmake --build "$build" --target vorelin
  [ "$what" = panel ] || [ -x "$build/testing/vorelin_button_places" ] || cmake --build "$build" --target vorelin_button_places
  VORELIN_SCREENSHOT_INSIDE=1 exec xvfb-run -a -s "-screen 0 1600x900x24 -dpi 96" "$0" "$out" "$build" "$what"
fi

fail() { echo "screenshot: $*" >&2; exit 1; }
. "$(dirname "$0")/wait-for.sh"

if [ "$what" = panel ]; then
  "$build/app/vorelin" &
else
  "$build/app/vorelin" --simulated-board >/dev/null &
fi
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# --onlyvisible: found once the window is mapped and viewable.
id=$(timeout 20 xdotool search --sync --onlyvisible --name "Vorelin Produced by Team Morvaine" 2>/dev/null | head -n 1) ||
  true
[ -n "$id" ] || fail "the window did not appear"

if [ "$what" = board ]; then
  board=$(timeout 20 xdotool search --sync --onlyvisible --name "^Vorelin 模擬ボード" 2>/dev/null | head -n 1) || true
  [ -n "$board" ] || fail "the board's window did not appear"
  . "$(dirname "$0")/e2e-lib.sh"
  read_places "$build/testing/vorelin_button_places" || fail "no button places"
  # Without --sync, which would wait for a pointer that is already there when a button is pressed twice.
  press() { xdotool mousemove --window "$id" "${x[$1]}" "${y[$1]}" click 1; sleep "${2:-0.1}"; }
  # A path with a straight run, a narrow turn and a wide one, at two speeds, ending on the move.
  press Comm_Start
  press LED2
  press GO 2
  press Right_Small 2.4
  press Speed_Up
  press Speed_Up
  press GO 1.5
  press Left_Big 0.6
  press Back 1
  press Left_Small 3
  press Stop
  id=$board
fi

# Xvfb starts its pointer at the middle of the screen, which is over 終了, drawn lighter when hovered.
xdotool mousemove --sync 1023 767
save_when_painted 10 "$id" "$out" || fail "the window was never painted"
echo "screenshot: $out"
