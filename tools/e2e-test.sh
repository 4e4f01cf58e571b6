#!/usr/bin/env bash
# End to end as a user would: the built panel under Xvfb and real X input (xdotool) typing in the port
# box, clicking every button at its place on the window and holding the drive keys, onto the simulated
# board, reached one of two ways: pty, vorelin-board on a pty registered as COM7, with its window;
# in-process, vorelin --simulated-board, its board on number 4 inside the panel. Both boards log on stdout.
# e2e-test.sh BUILD_DIR [PLACES_PROGRAM] [pty|in-process]; the places come from the control table, the
# bytes from the tests' own.
set -euo pipefail
build=$(realpath "${1:?usage: e2e-test.sh BUILD_DIR [PLACES_PROGRAM] [pty|in-process]}")
places_program=${2:-$build/testing/vorelin_button_places}
mode=${3:-pty}
case $mode in pty | in-process) ;; *) echo "e2e: unknown mode '$mode' (pty or in-process)" >&2; exit 2 ;; esac
if [ "${VORELIN_E2E_INSIDE:-}" != 1 ]; then
  VORELIN_E2E_INSIDE=1 exec xvfb-run -a -s "-screen 0 1280x800x24 -dpi 96" "$0" "$build" "$places_program" "$mode"
fi

. "$(dirname "$0")/test-runtime.sh"
fail() { echo "FAIL: $*"; echo "--- board log:"; cat "$runtime/board.log"; exit 1; }

. "$(dirname "$0")/wait-for.sh"
. "$(dirname "$0")/e2e-lib.sh"

read_places "$places_program" || fail "no button places from $places_program"

if [ "$mode" = pty ]; then
  # COM7, not the box's own 4, so that the connect below finds the board only if the keys typed into
  # the box arrived there and the letter among them was dropped.
  number=7
  "$build/board/vorelin-board" --port 7 --reply-delay 0 >"$runtime/board.log" 2>&1 &
  pids+=("$!")
  registered() { grep -q 'COM7 ->' "$runtime/board.log"; }
  wait_for 5 registered || fail "the simulated board did not register"
  "$build/app/vorelin" &
else
  # The board answers on 4 only: typed after the letter, so that a dropped key still shows.
  number=4
  "$build/app/vorelin" --simulated-board >"$runtime/board.log" 2>&1 &
fi
panel=$!
pids+=("$panel")
board_window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vorelin 模擬ボード' | head -n 1)
[ -n "$board_window" ] || fail "the board's window did not appear"
# --onlyvisible: found once the window is mapped and viewable.
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Vorelin Produced by Team Morvaine' | head -n 1)
[ -n "$window" ] || fail "the panel's window did not appear"
# With no window manager nobody gives the window the keyboard; do it, and wait until the server has.
timeout 5 xdotool windowfocus --sync "$window" || fail "the panel's window could not be given the keyboard focus"
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]; }
wait_for 5 focused || fail "the panel's window never got the keyboard focus"

bytes() { bytes_in "$runtime/board.log"; }
# The server delivers the events in order, and the panel handles each before the next, so a click
# needs no pause after it; only its result is waited for, where there is one.
click() { click_at "$window" "${x[$1]}" "${y[$1]}"; }
arrived() { [ "$(bytes)" = "$expected" ]; }

# Keys go through XTEST to the box that the click focused, as from a keyboard: "4", Backspace, a
# letter, the number. Kept whole the box would read "a7"; not arriving it would still read "4" (which,
# in-process, is why the box is first emptied and the 4 typed again).
click Port_No_box
xdotool key End BackSpace
xdotool type --delay 20 "a$number"

click Comm_Start
expected=
for name in "${names[@]}"; do
  [ "${byte[$name]}" != - ] || continue
  click "$name"
  expected+="${byte[$name]} "
  wait_for 5 arrived || fail "after $name the board had received '$(bytes)', expected '$expected'"
done

# Keys from the X keyboard onto the button that the last click focused: ↑ held past the server's
# auto-repeat delay drives once and stops once let go; two keys held hand over to the one still held.
hold() {
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}
hold Up 1.2
expected+="0x78 0x73 "
wait_for 5 arrived || fail "holding Up: the board had received '$(bytes)', expected '$expected'"
xdotool keydown w keydown a
sleep 0.3
xdotool keyup a
sleep 0.3
xdotool keyup w
expected+="0x78 0x61 0x78 0x73 "
wait_for 5 arrived || fail "w and a held: the board had received '$(bytes)', expected '$expected'"

# A modifier pressed while a key is held and let go after it loses no stop.
xdotool keydown Up
sleep 0.3
xdotool keydown ctrl
xdotool keyup Up
xdotool keyup ctrl
expected+="0x78 0x73 "
wait_for 5 arrived || fail "Ctrl let go after Up: the board had received '$(bytes)', expected '$expected'"
# Shift with "=" is "+", and "=" again when let go after Shift: the same key, so the next "+" counts.
xdotool keydown shift keydown equal keyup shift keyup equal
xdotool key plus
expected+="0x72 0x72 "
wait_for 5 arrived || fail "+ after a shifted + let go after Shift: the board had received '$(bytes)', expected '$expected'"

# 終了 with a drive key held stops the vehicle first.
xdotool keydown Up
expected+="0x78 "
wait_for 5 arrived || fail "Up before 終了: the board had received '$(bytes)', expected '$expected'"
click END
expected+="0x73 "
timeout 10 tail --pid="$panel" -f /dev/null || fail "終了 did not end the panel"
xdotool keyup Up
wait "$panel" || fail "the panel ended with status $?"
[ "$(bytes)" = "$expected" ] || fail "終了 with Up held sent '$(bytes)', expected '$expected'"
echo "e2e ($mode): the simulated board received, in order: $expected"
cat "$runtime/board.log"
