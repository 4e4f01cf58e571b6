#!/usr/bin/env bash
# Builds the panel and its benchmark programs, runs every benchmark, and prints the figures.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Google Benchmark, Xlib and CuteCom are installed for this script only; the tests never need them.
bash tools/deps.sh bench

# The bench preset is the default build with VORELIN_BENCHMARKS on; the tests never need them.
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

cxx="$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/CMakeCache.txt)"
echo "== machine"
echo "  cpus: $(nproc), $(lscpu | sed -n 's/^Model name: *//p')"
echo "  ram: $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "  debian: $(cat /etc/debian_version), kernel $(uname -r)"
echo "  qt: $(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)"
echo "  compiler: $("$cxx" --version | head -n 1), build type $(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' build/CMakeCache.txt)"
echo "  load average at start: $(cut -d ' ' -f 1-3 /proc/loadavg)"

echo
echo "== click to wire and burst (real window, offscreen, over a pty)"
QT_QPA_PLATFORM=offscreen build/bench/vorelin_click_bench

echo
echo "== connect: close, resolve, open and line set-up over a registered pty"
build/bench/vorelin_connect_bench

echo
echo "== a panel frozen during a hold: freeze to the watcher's stop over a pty"
build/bench/vorelin_freeze_bench

echo
echo "== read-back: BoardLink::ReadPending over a pty"
# Median and spread of five repetitions; Time is the read alone, CPU also counts the fill before it.
build/bench/vorelin_bench 2>&1 | grep -E '^(Benchmark|-+$|.*_(median|cv) )' | sed 's|/min_time:0.050/repeats:5/manual_time||'

echo
echo "== start-up and memory under one Xvfb: the panel, an empty Japanese Qt window, CuteCom"
# A private runtime directory, so that the panel starts as on a machine with no board registered,
# and a private home, so that CuteCom starts with its defaults and leaves nothing behind.
runtime="$(mktemp -d)"
home="$(mktemp -d)"
trap 'rm -rf "$runtime" "$home"' EXIT
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" HOME="$home" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/vorelin_startup_probe --runs 11 \
    "Vorelin Produced by Team Morvaine" build/app/vorelin \
    "空の日本語ウィンドウ" build/bench/vorelin_empty_window \
    "CuteCom - Default" "$(command -v cutecom)"

echo
echo "== start-up steps of the panel, in process (ms; median of 11 runs)"
XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" sh -c \
  'for i in 1 2 3 4 5 6 7 8 9 10 11; do "$0"; done' build/bench/vorelin_startup_steps |
  awk '{ for (i = 1; i < NF; i += 2) { v[$i, NR] = $(i + 1); if (NR == 1) names[++n] = $i } }
       END { for (k = 1; k <= n; k++) { for (r = 1; r <= NR; r++) a[r] = v[names[k], r]
             for (r = 1; r <= NR; r++) for (q = r + 1; q <= NR; q++) if (a[q] < a[r]) { t = a[r]; a[r] = a[q]; a[q] = t }
             printf "  %-20s %6.2f\n", names[k], a[int((NR + 1) / 2)] } }'
echo
echo "== press to board state: the in-process board and vorelin-board over a pty"
XDG_RUNTIME_DIR="$runtime" build/bench/vorelin_board_bench 2>&1 | grep -v propagateSizeHints

echo
echo "== release to Halt: ↑ let go through XTEST, on X11 and on Wayland, until s is on a pty"
bench/release-bench.sh build

echo "== gamepad: a virtual controller's report to the byte on a pty, and the idle cost with and without a pad"
QT_QPA_PLATFORM=offscreen build/bench/vorelin_pad_bench | tail -n +2

echo
echo "== a reply flood of 1 MB/s for 60 s into a pty with 「走行記録」 open: memory, and ↑ let go to s"
QT_QPA_PLATFORM=offscreen build/bench/vorelin_flood_bench 2>&1 | grep -v -e propagateSizeHints -e 'support raise'

echo
echo "== wake-ups while idle, the vehicle stopped, under Xvfb (context switches of all threads)"
# Each program as a user starts it, left alone for a while after its windows are up.
idle_wakeups() {
  local label=$1
  shift
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x900x24" \
    bash -c '"$@" >/dev/null 2>&1 & pid=$!
      sleep 3
      count() { cat /proc/$pid/task/*/status 2>/dev/null | awk "/ctxt_switches/ { n += \$2 } END { print n }"; }
      before=$(count); sleep 20; after=$(count)
      kill $pid; wait $pid 2>/dev/null
      echo "$((after - before)) in 20 s"' _ "$@" | sed "s/^/  $label: /"
}
idle_wakeups "vorelin alone                   " build/app/vorelin
idle_wakeups "vorelin --simulated-board       " build/app/vorelin --simulated-board
idle_wakeups "vorelin-board with its window   " build/board/vorelin-board --port 200
idle_wakeups "vorelin-board --no-window       " build/board/vorelin-board --port 201 --no-window
