#!/usr/bin/env bash
# Installs what is missing, builds, and starts the panel; with no real board attached, a simulated
# board answers on COM4 and logs every byte it receives: tools/run.sh [--no-simulator]
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default

simulate=1
[ "${1:-}" = --no-simulator ] && simulate=0
if [ $simulate = 1 ] && { compgen -G '/dev/ttyUSB*' >/dev/null || compgen -G '/dev/ttyACM*' >/dev/null; }; then
  echo "run: a USB serial device is attached; not starting the simulated board (see README: port numbers)"
  simulate=0
fi

display=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display here; showing the panel on a virtual one (xvfb-run)"
  display=(xvfb-run -a)
fi

if [ $simulate = 1 ]; then
  build/tools/board/vorelin-board --port 4 &
  board=$!
  trap 'kill $board 2>/dev/null || true; wait $board 2>/dev/null || true' EXIT
fi
"${display[@]}" build/app/vorelin
