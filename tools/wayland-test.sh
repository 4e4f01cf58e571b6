#!/usr/bin/env bash
# The panel on Wayland, under Debian's weston with the pixman renderer, in a runtime directory of the
# test's own: it starts on the wayland platform (no DISPLAY to fall back on) and looks pixel for
# pixel as under X11 (headless backend); connect, a press and 終了 work with real input (weston's X11
# backend inside Xvfb, driven by xdotool); and a compositor that goes away while the panel is
# connected ends the panel with the port free for another user and no lock left.
# wayland-test.sh PANEL BOARD PLACES_PROGRAM FIND_PICTURE PORT_OPEN_PROBE
# VORELIN_WAYLAND_FAILED_SHOT=FILE.png keeps what the compositor showed when a step fails.
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: wayland-test.sh PANEL BOARD PLACES_PROGRAM FIND_PICTURE PORT_OPEN_PROBE" >&2; exit 2; }
for tool in weston weston-screenshooter xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "wayland-test: $tool is not installed (tools/deps.sh test installs it)" >&2; exit 1; }
done
if [ "${VORELIN_WAYLAND_INSIDE:-}" != 1 ]; then
  VORELIN_WAYLAND_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0" "$@"
fi
panel_program=$1 board_program=$2 places_program=$3 find_picture=$4 probe=$5

. "$(dirname "$0")/test-runtime.sh"
# A lock that a failed run leaves would keep other tests on this machine off the pty's number.
cleanup_more() {
  if [ -n "${lock:-}" ] && [ -f "$lock" ] && ! kill -0 "$(head -n 1 "$lock")" 2>/dev/null; then rm -f "$lock"; fi
}
fail() {
  echo "FAIL: $*"
  # What the compositor showed, when asked for; import would wait for a click on a window that is gone.
  if [ -n "${VORELIN_WAYLAND_FAILED_SHOT:-}" ] && [ -n "${output:-}" ]; then
    timeout 5 import -window "$output" "$VORELIN_WAYLAND_FAILED_SHOT" 2>/dev/null || true
  fi
  for log in "$runtime"/*.log; do echo "--- $log:"; tail -n 20 "$log"; done
  exit 1
}

. "$(dirname "$0")/wait-for.sh"

declare -A x y
. "$(dirname "$0")/e2e-lib.sh"
read_places "$places_program" && [ -n "${x[Comm_Start]:-}" ] || fail "no button places from $places_program"

# The panel on Wayland only: without DISPLAY Qt has nothing to fall back on.
start_panel() { # SOCKET
  env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$1" "$panel_program" >>"$runtime/panel.log" 2>&1 &
  panel=$!
  pids+=("$panel")
}
start_weston() { # SOCKET BACKEND OPTIONS...
  local socket=$1 backend=$2
  shift 2
  weston --backend="$backend" --use-pixman --socket="$socket" --idle-time=0 --log="$runtime/$socket.log" "$@" &
  weston=$!
  pids+=("$weston")
  wait_for 10 test -S "$runtime/$socket" || fail "weston ($backend) did not start"
}
# ended PID: the process is gone; its status is then in $status.
ended() { ! kill -0 "$1" 2>/dev/null; }
end_status() { # PID: waits for it and sets $status
  status=0
  wait "$1" || status=$?
}

# The X11 picture to match: the panel under Xvfb with the pointer off it (a hovered button is lighter).
"$panel_program" >>"$runtime/panel.log" 2>&1 &
panel=$!
pids+=("$panel")
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Vorelin Produced by Team Morvaine' | head -n 1) || true
[ -n "$window" ] || fail "the panel's window did not appear under X11"
xdotool mousemove --sync 1023 767
save_when_painted 10 "$window" "$runtime/x11.png" || fail "the panel was never painted under X11"
kill "$panel"
end_status "$panel"

# 1. Headless: the window as the compositor shows it, found in a screenshot of the whole output.
start_weston headless headless-backend.so --width=1024 --height=768 --debug
start_panel headless
mkdir "$runtime/shots"
shown() {
  rm -f "$runtime"/shots/*.png
  (cd "$runtime/shots" && WAYLAND_DISPLAY=headless weston-screenshooter >/dev/null 2>&1) || return 1
  "$find_picture" "$runtime"/shots/*.png "$runtime/x11.png" >"$runtime/place" 2>/dev/null
}
wait_for 20 shown || {
  [ -z "${VORELIN_WAYLAND_FAILED_SHOT:-}" ] || cp "$runtime"/shots/*.png "$VORELIN_WAYLAND_FAILED_SHOT" 2>/dev/null || true
  fail "the panel never appeared on the headless compositor as it looks under X11"
}
echo "wayland-test: on the headless compositor the window matches the X11 picture, at $(cat "$runtime/place")"
kill "$panel"
end_status "$panel"
[ "$status" = 0 ] || fail "SIGTERM ended the panel on Wayland with status $status"
kill "$weston"
end_status "$weston"

# 2. and 3. weston's X11 backend: a window of Xvfb that turns X input into Wayland input.
"$board_program" --port 4 --reply-delay 0 >"$runtime/board.log" 2>&1 &
pids+=("$!")
registered() { grep -q 'COM4 ->' "$runtime/board.log"; }
wait_for 5 registered || fail "the simulated board did not register"
device=$(sed -n 's/.*COM4 -> \(\/dev\/pts\/[0-9]*\).*/\1/p' "$runtime/board.log")
lock=/run/lock/LCK..${device#/dev/}
lock=${lock//pts\//pts_}
bytes() { bytes_in "$runtime/board.log"; }

# Starts weston in Xvfb and the panel in it, and finds where the compositor put the panel.
start_on_x11_backend() { # SOCKET
  start_weston "$1" x11-backend.so --width=900 --height=700 # less than Xvfb's 1024x768
  output=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' "$runtime/$1.log")
  [ -n "$output" ] || fail "weston did not say which X window is its output"
  # weston names its window before the X server shows it; a pointer moved in before then enters it
  # only when it shows, wherever the pointer is by that time, and every click after lands off by as
  # much (the likeliest way a click on 通信開始 missed on a busy machine).
  viewable() { xwininfo -id "$output" 2>/dev/null | grep -q 'Map State: IsViewable'; }
  wait_for 10 viewable || fail "weston's output window $output never showed"
  # weston follows X pointer motion relatively, from where the pointer entered its window: enter it
  # from outside (Xvfb's screen is larger), and park on the shell's top bar, between its launcher and
  # its clock, off the panel and with nothing to start.
  xdotool mousemove --sync 1020 760
  xdotool mousemove --sync --window "$output" 450 10
  start_panel "$1"
  placed() {
    import -window "$output" "$runtime/output.png" 2>/dev/null &&
      "$find_picture" "$runtime/output.png" "$runtime/x11.png" >"$runtime/place" 2>/dev/null
  }
  wait_for 20 placed || fail "the panel never appeared on weston's X11 backend as it looks under X11"
  read -r left top <"$runtime/place"
}
click() { click_at "$output" $((left + x[$1])) $((top + y[$1])); }
arrived() { [ "$(bytes)" = "$expected" ]; }
locked() { [ -f "$lock" ] && [ "$(head -n 1 "$lock")" = "$panel" ]; }

start_on_x11_backend input
click Comm_Start
wait_for 5 locked || fail "通信開始 did not open $device (no lock $lock of the panel)"
expected=
for name in GO Speed_Up LED3; do
  click "$name"
  expected+="${byte[$name]} "
  wait_for 5 arrived || fail "after $name the board had received '$(bytes)', expected '$expected'"
done
click END
wait_for 10 ended "$panel" || fail "終了 did not end the panel"
end_status "$panel"
[ "$status" = 0 ] || fail "終了 ended the panel with status $status"
[ ! -e "$lock" ] || fail "終了 left $lock"
[ "$(bytes)" = "$expected" ] || fail "終了 sent '$(bytes)' beyond what was pressed"
echo "wayland-test: with real input on weston's X11 backend the board received: $expected"
kill "$weston"
end_status "$weston"

# The second user, as nobody when we may: the port must open at once.
second_user=()
if [ "$(id -u)" -eq 0 ]; then
  second_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  # Only the lock and the exclusive mode a panel leaves behind may keep nobody out, not the mode bits.
  chmod 0666 "$device"
fi
for signal in TERM KILL; do
  start_on_x11_backend "lost-$signal"
  click Comm_Start
  wait_for 5 locked || fail "通信開始 did not open $device"
  sent=$(bytes)
  kill -s "$signal" "$weston"
  wait_for 10 ended "$panel" || fail "the panel lived on after its compositor got SIG$signal"
  end_status "$panel"
  # Qt's Wayland connection code ends the program with _exit(1): no code of ours runs.
  [ "$status" = 1 ] || fail "after SIG$signal to the compositor the panel ended with status $status"
  gone() { [ ! -e "$lock" ]; }
  wait_for 1 gone || fail "SIG$signal to the compositor left $lock"
  "${second_user[@]}" "$probe" "$device" || fail "another user could not open $device after SIG$signal to the compositor"
  [ "$(bytes)" = "$sent" ] || fail "the panel sent '$(bytes)' beyond '$sent' as its compositor went"
  end_status "$weston"
  echo "wayland-test: SIG$signal to the compositor ended the panel with status 1, port free, no lock"
done
