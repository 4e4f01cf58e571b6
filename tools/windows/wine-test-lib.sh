# shellcheck shell=bash
# Sourced by the Windows test scripts: a Wine prefix, an X display and a packaged panel, each owned by
# the calling script, made in its own temporary folder and removed (with everything running in it)
# when the script exits. Nothing here touches another run's prefix, display or files.

# shellcheck source=tools/wait-for.sh
source "$(dirname "${BASH_SOURCE[0]}")/../wait-for.sh"

wine_test_root=$(mktemp -d "${TMPDIR:-/tmp}/vorelin-wine.XXXXXX")
wine_test_cleanups=()

wine_test_cleanup() {
    local i
    for ((i = ${#wine_test_cleanups[@]} - 1; i >= 0; i--)); do
        eval "${wine_test_cleanups[i]}" >/dev/null 2>&1 || true
    done
    rm -rf "$wine_test_root"
}
trap wine_test_cleanup EXIT
# A run ended from outside (a CTest timeout, ^C) still cleans up: exit runs the EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# A step that fails before the program has run says which, so that a run that ends at once is not silent.
trap 'echo "wine test: ${BASH_SOURCE[0]##*/}:$LINENO: failed ($?): $BASH_COMMAND" >&2' ERR

# A fresh prefix in WINEPREFIX; mono and gecko left out, which nothing here needs and which would
# otherwise ask to be downloaded.
wine_prefix_make() {
    export WINEPREFIX="$wine_test_root/prefix"
    export WINEARCH=win64
    export WINEDEBUG=${WINEDEBUG:--all}
    export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    # Wine names Unix files in the locale's character set: without UTF-8, a Japanese file name (a
    # Start-menu entry) cannot be made at all.
    [[ $(locale charmap 2>/dev/null) == UTF-8 ]] || export LC_ALL=C.UTF-8
    export XDG_RUNTIME_DIR="$wine_test_root/runtime"
    export HOME="$wine_test_root/home"
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    # wineserver -k acts on WINEPREFIX only: it ends this prefix's processes and no one else's.
    wine_test_cleanups+=("WINEPREFIX='$WINEPREFIX' wineserver -k")
    env -u DISPLAY -u WAYLAND_DISPLAY wineboot -i >/dev/null 2>&1
    wineserver -w
}

# Raw ptys linked as the prefix's COM ports N..., their masters held and every byte a program writes
# to them logged in LOG, "COMn 0xhh" a line (pty-ports.py); lines "COMn TEXT" written on fd 4 go to
# the port as a board's reply. Usage: com_ports_start LOG N...
com_ports_start() {
    local log=$1 out="$wine_test_root/ports.out" in="$wine_test_root/ports.in"
    shift
    mkfifo "$in"
    python3 "$(dirname "${BASH_SOURCE[0]}")/pty-ports.py" "$WINEPREFIX/dosdevices" "$log" "$@" <"$in" >"$out" 2>&1 &
    wine_test_cleanups+=("kill $!")
    exec 4>"$in"
    wait_for 5 grep -q ready "$out" || { echo "the COM ports were not set up:" >&2; cat "$out" >&2; return 1; }
}

# An Xvfb display of our own, on a number the server picks itself, in DISPLAY.
xvfb_start() {
    local fd_file="$wine_test_root/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
    wine_test_cleanups+=("kill $!")
    wait_for 5 test -s "$fd_file" || { echo "Xvfb did not start" >&2; return 1; }
    DISPLAY=":$(head -n 1 "$fd_file")"
    export DISPLAY
}

# The portable zip unpacked; prints the folder holding vorelin.exe.
zip_unpack() {
    local zip=$1
    mkdir -p "$wine_test_root/unpacked"
    unzip -q "$zip" -d "$wine_test_root/unpacked"
    echo "$wine_test_root/unpacked/$(basename "$zip" .zip)"
}

# A Unix path as Wine's Z: drive names it.
wine_windows_path() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}

# The first visible window whose title matches PATTERN, waited for up to SECONDS.
window_wait() {
    local pattern=$1 seconds=${2:-60} id=
    visible() { id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) && [[ -n $id ]]; }
    wait_for "$seconds" visible || return 1
    echo "$id"
}
