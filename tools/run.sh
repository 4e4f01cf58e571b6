#!/usr/bin/env bash
# Installs what the panel needs, builds it, and starts it; with no real board attached, a simulated
# board answers on COM4, shows the vehicle in its own window and logs every byte it receives:
# tools/run.sh [--no-simulator] [--screenshot FILE]
set -euo pipefail

usage() {
  echo "usage: tools/run.sh [--no-simulator] [--screenshot FILE]"
  echo "  --no-simulator     start the panel alone, without the simulated board on COM4"
  echo "  --screenshot FILE  show the panel on a virtual screen (Xvfb), save a PNG of it to FILE, and end;"
  echo "                     works without a display"
  echo "  -h, --help         show this help"
}

simulate=1
screenshot=
while [ $# -gt 0 ]; do
  case $1 in
    --no-simulator) simulate=0 ;;
    --screenshot)
      [ $# -ge 2 ] && [ -n "$2" ] && [ "${2#-}" = "$2" ] || {
        echo "run: --screenshot needs the file to save the picture to" >&2
        usage >&2
        exit 2
      }
      screenshot=$(realpath -m "$2")
      shift ;;
    --screenshot=*)
      [ -n "${1#*=}" ] || { echo "run: --screenshot needs the file to save the picture to" >&2; usage >&2; exit 2; }
      screenshot=$(realpath -m "${1#*=}") ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run: unknown option: $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done
# The picture's path is taken from where the user stands, everything else from the checkout.
cd "$(dirname "$0")/.."

# Checked before anything is installed or built: on a server the window would open nowhere.
if [ -z "$screenshot" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'EOF'
run: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the panel's window
     would not be seen. Run tools/run.sh from a terminal in a desktop session, or log in with
     'ssh -X user@host' (X forwarding) and run it there.
     To check the build without a display: tools/run.sh --screenshot panel.png
EOF
  exit 1
fi
# With Wayland alone, a name that reaches no compositor makes Qt abort ("no Qt platform plugin could be
# initialized"); say what is missing instead.
if [ -z "$screenshot" ] && [ -z "${DISPLAY:-}" ]; then
  socket=$WAYLAND_DISPLAY
  [ "${socket#/}" != "$socket" ] || socket=${XDG_RUNTIME_DIR:-}/$socket
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -S "$socket" ]; then
    why="nothing there"
    [ -n "${XDG_RUNTIME_DIR:-}" ] || why="XDG_RUNTIME_DIR is not set"
    cat >&2 <<EOF
run: WAYLAND_DISPLAY is '$WAYLAND_DISPLAY', but no Wayland compositor listens at $socket ($why),
     and DISPLAY is not set, so there is no X server either. Run tools/run.sh from a terminal
     inside your desktop session, where both are set for you.
EOF
    exit 1
  fi
fi

# Started outside a login session (su, a bare ssh, xinit from a console) there is no runtime
# directory; Qt then falls back to $TMPDIR/runtime-USER and warns about it in every program it
# starts. Name that same directory for the panel and the board, made as Qt makes it, so that both
# register and look up ports in one place and neither warns.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  fallback=${TMPDIR:-/tmp}/runtime-$(id -un)
  if mkdir -p -m 700 "$fallback" 2>/dev/null && [ -O "$fallback" ] && chmod 700 "$fallback"; then
    export XDG_RUNTIME_DIR=$fallback
  fi
fi

# The build's own output (and apt-get's) goes to the log; the terminal gets a line per step.
mkdir -p build
log=$PWD/build/run.log
: >"$log"
fail_with_log() {
  echo "run: $1; the end of $log:" >&2
  tail -n "$2" "$log" | sed 's/^/  /' >&2
  exit 1
}

groups=(run)
[ -z "$screenshot" ] || groups+=(screenshot)
bash tools/deps.sh --log "$log" "${groups[@]}"

# The default preset builds the tests too; without the test packages, build only the panel.
configure=(cmake --preset default)
panel_only=0
bash tools/deps.sh --check test >/dev/null || { configure+=(-DBUILD_TESTING=OFF); panel_only=1; }

if [ $simulate = 1 ] && { compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null; }; then
  echo "run: a USB serial device is attached; not starting the simulated board (see README: port numbers)"
  simulate=0
fi

# A board registered on COM4 by a simulator that still runs (started by hand, or by another run of
# this script) is the one the panel will find: use it rather than start a second that cannot register.
registry="${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}/runtime-$(id -un)}/vorelin"
served=0
if [ $simulate = 1 ] && [ -L "$registry/COM4" ] && [ -e "$registry/COM4" ]; then
  owner=
  [ ! -e "$registry/COM4.lock" ] || read -r owner <"$registry/COM4.lock" || true
  if [ ! -e "$registry/COM4.lock" ] || { [ -n "$owner" ] && [ -d "/proc/$owner" ]; }; then
    echo "run: a simulated board already serves COM4${owner:+ (process $owner)}: the panel will use it, not start" \
         "another (that board logs in the terminal that started it)"
    simulate=0
    served=1
  fi
fi

plan="run: starting the panel"
# On the virtual screen the board runs without its window (only the panel is pictured): said so.
if [ $simulate = 1 ] && [ -z "$screenshot" ]; then
  plan+=" with the simulated board on COM4 and its window"
elif [ $simulate = 1 ]; then
  plan+=" with the simulated board on COM4 (no window of its own)"
fi
[ $served = 0 ] || plan+=" against the simulated board already on COM4"
[ -z "$screenshot" ] || plan+=" on a virtual screen, picture to $screenshot"
[ $panel_only = 0 ] || plan+=" (building the panel only: the test packages are not installed)"
# Lets the script's own test stop here, after every decision and before any build.
if [ "${VORELIN_RUN_STOP_BEFORE_BUILD:-}" = 1 ]; then
  echo "$plan (stopping before the build: VORELIN_RUN_STOP_BEFORE_BUILD=1)"
  exit 0
fi

echo "run: configuring build/ (the build's output goes to $log)"
"${configure[@]}" >>"$log" 2>&1 || fail_with_log "configuring failed" 20

# "[ 42%]" from make, "[12/345]" from ninja. On a terminal one line that counts up; otherwise a line
# at each quarter.
progress() {
  local line percent shown=-1 step=25
  [ -t 1 ] && step=1
  while IFS= read -r line; do
    printf '%s\n' "$line" >>"$log"
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      percent=${BASH_REMATCH[1]}
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      percent=$((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    else
      continue
    fi
    [ $((percent / step)) -gt $((shown / step)) ] || [ "$shown" -lt 0 ] || continue
    shown=$percent
    if [ -t 1 ]; then printf '\rrun: building %3d%%' "$percent"; else echo "run: building $percent%"; fi
  done
  [ ! -t 1 ] || [ "$shown" -lt 0 ] || echo
}
cmake --build --preset default 2>&1 | progress || fail_with_log "the build failed" 40
echo "$plan"

if [ $simulate = 1 ]; then
  # Its window beside the panel's; on the virtual screen only the panel is pictured.
  board_args=(--port 4)
  [ -z "$screenshot" ] || board_args+=(--no-window)
  build/board/vorelin-board "${board_args[@]}" &
  board=$!
  trap 'kill $board 2>/dev/null || true; wait $board 2>/dev/null || true' EXIT
fi
if [ -n "$screenshot" ]; then
  bash tools/screenshot.sh "$screenshot" build
  echo "run: the picture of the panel is in $screenshot"
else
  build/app/vorelin
fi
