#!/usr/bin/env bash
# End to end as a user would: the built panel under Xvfb, a simulated board on COM4, and real X
# input (xdotool) typing in the port box and clicking every button at its place on the window.
set -euo pipefail
build=$(realpath "${1:?usage: e2e-test.sh BUILD_DIR}")
if [ "${VORELIN_E2E_INSIDE:-}" != 1 ]; then
  VORELIN_E2E_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" "$0" "$build"
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- board log:"; cat "$runtime/board.log"; exit 1; }

"$build/tools/board/vorelin-board" --port 4 --reply-delay 0 >"$runtime/board.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'COM4 ->' "$runtime/board.log" && break; sleep 0.05; done
grep -q 'COM4 ->' "$runtime/board.log" || fail "the simulated board did not register"

"$build/app/vorelin" &
panel=$!
pids+=($panel)
window=$(timeout 20 xdotool search --sync --onlyvisible --name 'Vorelin Produced by Team Morvaine' | head -n 1)
[ -n "$window" ] || fail "the panel's window did not appear"
sleep 0.5

click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.1; }
bytes() { awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^0x[0-9a-f][0-9a-f]$/) printf "%s ", $i }' "$runtime/board.log"; }

# Typing a letter into the port box must change nothing: the connect still finds COM4. The keys go
# through XTEST to the focused box, as from a keyboard (a typed digit would make it COM47).
click 496 228
xdotool key End
xdotool type --delay 50 a
sleep 0.2
[ -z "$(bytes)" ] || fail "typing in the port box sent $(bytes)"

click 452 304 # 通信開始
declare -a places=(
  "96 280 0x78" "96 408 0x77" "96 344 0x73" "32 328 0x71" "32 360 0x61" "160 328 0x65" "160 360 0x64"
  "272 280 0x72" "272 408 0x76"
)
for n in 0 1 2 3 4 5 6 7; do places+=("$((56 + 64 * n)) 160 0x3$n"); done
expected=
for place in "${places[@]}"; do
  read -r x y byte <<<"$place"
  click "$x" "$y"
  expected+="$byte "
done
for _ in $(seq 50); do [ "$(bytes)" = "$expected" ] && break; sleep 0.1; done
[ "$(bytes)" = "$expected" ] || fail "the board received '$(bytes)', expected '$expected'"

click 452 408 # 終了
for _ in $(seq 50); do kill -0 "$panel" 2>/dev/null || break; sleep 0.1; done
kill -0 "$panel" 2>/dev/null && fail "終了 did not end the panel"
wait "$panel" || fail "the panel ended with status $?"
[ "$(bytes)" = "$expected" ] || fail "終了 sent '$(bytes)' beyond what was pressed"
echo "e2e: the simulated board received, in order: $expected"
cat "$runtime/board.log"
