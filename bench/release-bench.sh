#!/usr/bin/env bash
# Release to Halt on the line through real key events, on X11 (the panel on an Xvfb of its own) and
# on Wayland (the panel in weston, whose X11 backend takes the same XTEST keys from an Xvfb).
# release-bench.sh [BUILD_DIR] [--rounds N]; BUILD_DIR defaults to build/ of the bench preset, whose
# vorelin_release_bench it runs as built (bench/run.sh builds it; cmake --build --preset bench does too).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$(realpath "$1")
  shift
fi
bench="$build/bench/vorelin_release_bench"
[ -x "$bench" ] || { echo "release-bench: no $bench (cmake --preset bench && cmake --build --preset bench)" >&2; exit 1; }
for tool in xvfb-run xdotool xwininfo weston; do
  command -v "$tool" >/dev/null || { echo "release-bench: $tool is not installed (tools/deps.sh bench installs it)" >&2; exit 1; }
done

if [ "${VORELIN_RELEASE_INSIDE:-}" != 1 ]; then
  echo "-- X11 (Xvfb, the panel on the xcb platform)"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$@"
  echo "-- Wayland (weston's X11 backend inside Xvfb, the panel on the wayland platform)"
  VORELIN_RELEASE_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$build" "$@"
fi

. "$root/tools/test-runtime.sh"
. "$root/tools/wait-for.sh"
weston --backend=x11-backend.so --use-pixman --socket=bench --idle-time=0 --log="$runtime/weston.log" \
  --width=900 --height=700 &
pids+=("$!")
wait_for 10 test -S "$runtime/bench" || { echo "release-bench: weston did not start" >&2; cat "$runtime/weston.log" >&2; exit 1; }
output=$(sed -n 's/.*x11 output .*window id \([0-9]*\).*/\1/p' "$runtime/weston.log")
viewable() { xwininfo -id "$output" 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_for 10 viewable || { echo "release-bench: weston's output window never showed" >&2; exit 1; }
# With no window manager the X keyboard follows the pointer: into weston's window, from outside it.
xdotool mousemove --sync 1020 760
xdotool mousemove --sync --window "$output" 450 10
# The bench keeps its own runtime directory for the port it registers, so the socket goes by its path.
QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$runtime/bench" "$bench" --compositor-window "$output" "$@"
