#!/usr/bin/env bash
# End to end on Windows as a user would: the panel from the portable zip under Wine and Xvfb, and real
# X input (xdotool) typing in the port box and clicking every button at its place. First through ports:
# two simulated boards (the Linux vorelin-board) serve ptys at the prefix's dosdevices links com4 and
# com12; exactly the pressed bytes must reach them, in order, and a number with no device sends
# nothing and leaves the panel working. The boards' speed replies do not come back this way: under
# Wine 8.0 bytes that arrive on a pty never reach the program (see tools/windows/wine-read-probe.sh).
# Then in-process: vorelin.exe --simulated-board, whose board (on number 4) logs every byte it is
# sent on the panel's standard output; its replies reaching PWM_Value under Wine are checked by the
# simulated_panel_test, run under Wine like every test of this build.
# Usage: wine-e2e-test.sh PACKAGE.zip LINUX_VORELIN_BOARD PLACES_EXE (vorelin_button_places.exe)
set -euo pipefail
usage="usage: wine-e2e-test.sh PACKAGE.zip LINUX_VORELIN_BOARD PLACES_EXE"
zip=$(realpath "${1:?$usage}")
host_board=${2:?$usage}
places_exe=$(realpath "${3:?$usage}")
[[ -x $host_board ]] || { echo "FAIL: no simulated board at $host_board (cmake --build --preset default --target vorelin-board)"; exit 1; }
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"
# shellcheck source=tools/e2e-lib.sh
source "$here/../e2e-lib.sh"

fail() {
    echo "FAIL: $*"
    # VORELIN_FAILURE_SHOTS=DIR keeps a picture of the screen as it was, for a run that failed.
    if [[ -n ${VORELIN_FAILURE_SHOTS:-} && -n ${DISPLAY:-} ]]; then
        import -window root "$VORELIN_FAILURE_SHOTS/wine-e2e-failure.png" || true
    fi
    for log in "$wine_test_root"/*.log; do
        echo "--- $(basename "$log"):"
        cat "$log"
    done
    exit 1
}

app=$(zip_unpack "$zip")
wine_prefix_make
xvfb_start

# Where the window has each control, from the control table ("name x y byte"), as the Linux
# end-to-end test clicks them; the tool needs the compiler's DLLs that the zip carries.
read_places env WINEPATH="$(wine_windows_path "$app")" wine "$places_exe" && [[ -n ${x[Comm_Start]:-} ]] ||
    fail "no button places from vorelin_button_places.exe"

# Only our boards may answer as COM ports: the prefix links COM1 to /dev/ttyS0 when it is made.
rm -f "$WINEPREFIX"/dosdevices/com*
# COMn's byte log; the window stays away, so that only the panel takes the clicks.
board_start() {
    local log="$wine_test_root/COM$1.log"
    "$host_board" --link "$WINEPREFIX/dosdevices/com$1" --no-window --reply-delay 0 >"$log" 2>&1 &
    wine_test_cleanups+=("kill $!")
    serving() { grep -q ' -> /dev/pts/' "$log"; }
    wait_for 5 serving || fail "the simulated board for COM$1 did not start"
}
board_start 4
board_start 12

wine "$app/vorelin.exe" >"$wine_test_root/panel.log" 2>&1 &
panel=$!
window=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) || fail "the panel's window did not appear"
wait_painted 30 "$window" || fail "the panel's window was never drawn"

click() { click_at -nosync "$window" "$1" "$2"; }
# The hex bytes of a board's log, "0x78 0x77 ...": COM4, COM12, or the panel's own in-process board.
bytes() { bytes_in "$wine_test_root/$1.log"; }
all_bytes() { echo "COM4: $(bytes COM4) COM12: $(bytes COM12)"; }
port_number() {
    click "${x[Port_No_box]}" "${y[Port_No_box]}"
    xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
    xdotool type --delay 50 "$1"
}
received() { [[ "$(bytes "$1")" == "$2" ]]; }
wait_bytes() { wait_for 5 received "$1" "$2"; }

# Under Wine a Qt message box ignores xdotool input until it has been clicked once and holds the X input
# focus; then a click on its OK button closes it. Tried until the box is gone. No Return: once the box
# has gone it would reach the panel, whose focused 「通信開始」 takes it as a press and connects again.
close_message() {
    local what=$1 message
    message=$(window_wait '^Vorelin$' 30) || fail "no message for $what"
    # Its OK button sits at its bottom right, however wide the text makes the box.
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$message" | grep -E '^(WIDTH|HEIGHT)=')"
    closed() {
        xdotool search --onlyvisible --name '^Vorelin$' >/dev/null 2>&1 || return 0
        xdotool mousemove --window "$message" $((WIDTH - 50)) $((HEIGHT - 22)) click 1 2>/dev/null || true
        return 1
    }
    # Each try gives Wine a second to take the click before the next.
    wait_for -every 1 20 closed || fail "the message for $what did not close"
}

# A number no device answers to: a message, nothing on any line, and the panel still takes presses.
port_number 5
click "${x[Comm_Start]}" "${y[Comm_Start]}"
close_message "COM5, which has no device"
click "${x[GO]}" "${y[GO]}" # with no port open
close_message "a press with no port open"
[[ -z "$(bytes COM4)$(bytes COM12)" ]] || fail "a number with no device sent $(all_bytes)"

# Each press is seen on the port before the next is made; what was sent, in order, is left in pressed.
press_all() {
    local port=$1 expected='' name
    for name in "${names[@]}"; do
        [[ ${byte[$name]} != - ]] || continue
        click "${x[$name]}" "${y[$name]}"
        expected+="${byte[$name]} "
        wait_bytes "$port" "$expected" || fail "$port received '$(bytes "$port")', expected '$expected'"
    done
    pressed=$expected
}

# A two-digit number: Windows names it \\.\COM12, which QSerialPort builds from "COM12".
port_number 12
click "${x[Comm_Start]}" "${y[Comm_Start]}"
press_all COM12
expected12=$pressed
wait_bytes COM12 "$expected12" || fail "COM12 received '$(bytes COM12)', expected '$expected12'"

# Connecting again to another number closes COM12 first; from then on only COM4 hears the presses.
port_number 4
click "${x[Comm_Start]}" "${y[Comm_Start]}"
press_all COM4
expected4=$pressed
wait_bytes COM4 "$expected4" || fail "COM4 received '$(bytes COM4)', expected '$expected4'"
[[ "$(bytes COM12)" == "$expected12" ]] || fail "COM12 received '$(bytes COM12)' after the switch to COM4"

# 終了, and the panel ends with status 0. How long the window stays and the process lives after the
# click is printed: the goal is 0.3 s and 1 s. Past 1.5 s the old fault is back (Wine's X11 driver
# waiting 2 s per window for a window manager this display does not have), and the test fails.
end_panel() {
    local what=$1 status=0 start closed ended_at _
    ms_now() { echo $(($(date +%s%N) / 1000000)); }
    start=$(ms_now)
    click "${x[END]}" "${y[END]}"
    window_gone() { ! xdotool search --onlyvisible --name '^Vorelin Produced by Team Morvaine$' >/dev/null 2>&1; }
    wait_for 10 window_gone || fail "終了 did not close the window of $what"
    closed=$(ms_now)
    ended() { ! kill -0 "$panel" 2>/dev/null; }
    wait_for 10 ended || fail "終了 did not end $what"
    ended_at=$(ms_now)
    wait "$panel" || status=$?
    [[ $status == 0 ]] || fail "$what ended with status $status"
    echo "wine e2e: 終了 closed the window of $what in $((closed - start)) ms; its process ended in $((ended_at - start)) ms"
    ((closed - start < 1500 && ended_at - start < 1500)) ||
        fail "終了 took $((closed - start)) ms to close the window of $what and $((ended_at - start)) ms to end it"
}
end_panel "the panel"
[[ "$(bytes COM4)" == "$expected4" && "$(bytes COM12)" == "$expected12" ]] || fail "終了 sent more: $(all_bytes)"
echo "wine e2e: COM12 received, in order: $expected12"
echo "wine e2e: COM4 received, in order: $expected4"

# W held, then the panel ended from Task Manager's way (taskkill /f), then frozen (every thread of its
# Wine process stopped): its watcher, vorelin-watch.exe, stops the board either way.
held_w_panel() {
    wine "$app/vorelin.exe" >"$wine_test_root/panel-$1.log" 2>&1 &
    panel=$!
    window=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) || fail "the panel's window did not appear ($1)"
    wait_painted 30 "$window" || fail "the panel's window was never drawn ($1)"
    click "${x[Comm_Start]}" "${y[Comm_Start]}" # with the box's own 4
    before=$(bytes COM4)
    xdotool keydown w
    wait_bytes COM4 "${before}0x78 " || fail "W held sent '$(bytes COM4)' after '$before' ($1)"
}
held_w_panel taskkill
wine taskkill /f /im vorelin.exe >/dev/null 2>&1 || true
wait_bytes COM4 "${before}0x78 0x73 " || fail "taskkill /f with W held: COM4 received '$(bytes COM4)' after '$before'"
xdotool keyup w
wait "$panel" || true
echo "wine e2e: taskkill /f with W held: the watcher sent the stop"

held_w_panel frozen
mapfile -t frozen < <(pgrep -f 'vorelin\.exe')
((${#frozen[@]} > 0)) || fail "no process of vorelin.exe to freeze"
kill -STOP "${frozen[@]}"
wait_bytes COM4 "${before}0x78 0x73 " ||
    { kill -CONT "${frozen[@]}"; fail "frozen with W held: COM4 received '$(bytes COM4)' after '$before'"; }
kill -CONT "${frozen[@]}"
xdotool keyup w
sleep 1
after=$(bytes COM4)
# Once it runs again the panel sends its own stop after the watcher's, and nothing that drives.
[[ $after == "${before}0x78 0x73 " || $after == "${before}0x78 0x73 0x73 " ]] ||
    fail "after the freeze COM4 received '$after' after '$before'"
end_panel "the panel after a freeze"
echo "wine e2e: frozen with W held: the watcher sent the stop"

# In-process: the board's window beside the panel's, and every press in the board's log.
wine "$app/vorelin.exe" --simulated-board >"$wine_test_root/in-process.log" 2>&1 &
panel=$!
window=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) || fail "the panel's window did not appear with --simulated-board"
window_wait '^Vorelin 模擬ボード' 30 >/dev/null || fail "the board's window did not appear"
wait_painted 30 "$window" || fail "the panel's window was never drawn with --simulated-board"
click "${x[Comm_Start]}" "${y[Comm_Start]}" # with the box's own 4
press_all in-process
expected=$pressed
grep -q '(speed 110)' "$wine_test_root/in-process.log" || fail "the in-process board did not take the speed up"
end_panel "the panel with the simulated board"
echo "wine e2e: the in-process board received, in order: $expected"
