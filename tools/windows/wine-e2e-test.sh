#!/usr/bin/env bash
# End to end on Windows as a user would: the panel from the portable zip under Wine and Xvfb, raw ptys
# mapped as COM4 and COM12 through the prefix's dosdevices links, and real X input (xdotool) typing in
# the port box and clicking every button at its place. Checks that exactly the pressed bytes reached
# the pty masters, in order, and that a number with no device sends nothing and leaves the panel
# working. The board's speed replies are not checked here: under Wine 8.0 bytes that arrive on a pty
# never reach the program (see tools/windows/wine-read-probe.sh); the Linux tests check them.
# Usage: wine-e2e-test.sh WINDOWS_BUILD_DIR
set -euo pipefail
build=$(realpath "${1:?usage: wine-e2e-test.sh WINDOWS_BUILD_DIR}")
here=$(dirname "$(realpath "$0")")
# shellcheck source=tools/windows/wine-test-lib.sh
source "$here/wine-test-lib.sh"

log=$wine_test_root/ports.log
fail() {
    echo "FAIL: $*"
    # VORELIN_FAILURE_SHOTS=DIR keeps a picture of the screen as it was, for a run that failed.
    if [[ -n ${VORELIN_FAILURE_SHOTS:-} && -n ${DISPLAY:-} ]]; then
        import -window root "$VORELIN_FAILURE_SHOTS/wine-e2e-failure.png" || true
    fi
    echo "--- ports log:"
    cat "$log" 2>/dev/null || true
    exit 1
}

app=$(zip_unpack "$build")
wine_prefix_make
xvfb_start

# Where the window has each control, from the control table ("name x y byte"), as the Linux
# end-to-end test clicks them; the tool needs the compiler's DLLs that the zip carries.
declare -A x y
places=()
while read -r name px py byte; do
    x[$name]=$px y[$name]=$py
    [[ $byte == - ]] || places+=("$px $py $byte")
done < <(WINEPATH=$(wine_windows_path "$app") wine "$build/tools/vorelin_button_places.exe" | tr -d '\r')
[[ ${#places[@]} -gt 0 && -n ${x[Comm_Start]:-} ]] || fail "no button places from vorelin_button_places.exe"

# Only our ptys may answer as COM ports: the prefix links COM1 to /dev/ttyS0 when it is made.
rm -f "$WINEPREFIX"/dosdevices/com*
mkfifo "$wine_test_root/replies"
python3 "$here/pty-ports.py" "$WINEPREFIX/dosdevices" "$log" 4 12 <"$wine_test_root/replies" \
    >"$wine_test_root/ports.out" 2>&1 &
wine_test_cleanups+=("kill $!")
exec 4>"$wine_test_root/replies"
for _ in $(seq 100); do grep -q ready "$wine_test_root/ports.out" && break; sleep 0.05; done
grep -q ready "$wine_test_root/ports.out" || fail "the ptys were not set up: $(cat "$wine_test_root/ports.out")"

wine "$app/vorelin.exe" >"$wine_test_root/panel.out" 2>&1 &
panel=$!
window=$(window_wait '^Vorelin Produced by Team Morvaine$' 90) || fail "the panel's window did not appear"
sleep 1 # the first frame

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.15; }
bytes() { awk -v port="$1" '$1 == port && $2 ~ /^0x/ { printf "%s ", $2 }' "$log"; }
all_bytes() { awk '$2 ~ /^0x/ { printf "%s:%s ", $1, $2 }' "$log"; }
port_number() {
    click "${x[Port_No_box]}" "${y[Port_No_box]}"
    xdotool key End BackSpace BackSpace BackSpace BackSpace BackSpace
    xdotool type --delay 50 "$1"
}
wait_bytes() {
    local port=$1 expected=$2 _
    for _ in $(seq 50); do [[ "$(bytes "$port")" == "$expected" ]] && return 0; sleep 0.1; done
    return 1
}

# Under Wine a Qt message box ignores xdotool input until it has been clicked once and holds the X input
# focus; then its default button takes Return. Tried until the box is gone, as it may still be showing.
close_message() {
    local what=$1 message _
    message=$(window_wait '^Vorelin$' 30) || fail "no message for $what"
    for _ in $(seq 20); do
        sleep 0.5
        xdotool search --onlyvisible --name '^Vorelin$' >/dev/null 2>&1 || return 0
        xdotool mousemove --window "$message" 452 112 click 1 2>/dev/null || true
        sleep 0.5
        xdotool windowfocus --sync "$message" 2>/dev/null || true
        xdotool key --window "$message" Return 2>/dev/null || true
    done
    fail "the message for $what did not close"
}

# A number no device answers to: a message, nothing on any line, and the panel still takes presses.
port_number 5
click "${x[Comm_Start]}" "${y[Comm_Start]}"
close_message "COM5, which has no device"
click "${x[GO]}" "${y[GO]}" # with no port open
close_message "a press with no port open"
sleep 0.5
[[ -z "$(all_bytes)" ]] || fail "a number with no device sent $(all_bytes)"

press_all() {
    local expected='' place x y byte
    for place in "${places[@]}"; do
        read -r x y byte <<<"$place"
        click "$x" "$y"
        expected+="$byte "
    done
    echo "$expected"
}

# A two-digit number: Windows names it \\.\COM12, which QSerialPort builds from "COM12".
port_number 12
click "${x[Comm_Start]}" "${y[Comm_Start]}"
expected12=$(press_all)
wait_bytes COM12 "$expected12" || fail "COM12 received '$(bytes COM12)', expected '$expected12'"

# Connecting again to another number closes COM12 first; from then on only COM4 hears the presses.
port_number 4
click "${x[Comm_Start]}" "${y[Comm_Start]}"
expected4=$(press_all)
wait_bytes COM4 "$expected4" || fail "COM4 received '$(bytes COM4)', expected '$expected4'"
[[ "$(bytes COM12)" == "$expected12" ]] || fail "COM12 received '$(bytes COM12)' after the switch to COM4"

click "${x[END]}" "${y[END]}"
for _ in $(seq 100); do kill -0 "$panel" 2>/dev/null || break; sleep 0.1; done
kill -0 "$panel" 2>/dev/null && fail "終了 did not end the panel"
status=0
wait "$panel" || status=$?
[[ $status == 0 ]] || fail "the panel ended with status $status"
[[ "$(bytes COM4)" == "$expected4" && "$(bytes COM12)" == "$expected12" ]] || fail "終了 sent more: $(all_bytes)"
echo "wine e2e: COM12 received, in order: $expected12"
echo "wine e2e: COM4 received, in order: $expected4"
