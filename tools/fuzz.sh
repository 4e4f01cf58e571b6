#!/usr/bin/env bash
# Builds the port-text fuzz target with clang's libFuzzer and runs it for a bounded time:
# tools/fuzz.sh [seconds] [work-dir]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=$(realpath -m "${2:-$top/build/fuzz}")
mkdir -p "$work/corpus"
cp -n "$top"/panel/fuzz/corpus/* "$work/corpus/" 2>/dev/null || true

clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$top/panel" -I "$top/link" \
  "$top/panel/PortText.cpp" "$top/panel/fuzz/PortTextFuzz.cpp" -o "$work/port_text_fuzz"
"$work/port_text_fuzz" -max_total_time="$seconds" -max_len=64 -print_final_stats=1 "$work/corpus" 2>&1 | tail -n 12
