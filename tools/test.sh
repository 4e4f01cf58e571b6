#!/usr/bin/env bash
# Installs what the tests need (not the benchmarks' packages), builds everything and runs every test:
# tools/test.sh
# The fuzz run comes first, in its own clang++ build, so that the default build's CTest summary is
# the last thing printed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh run test
cmake --workflow --preset fuzz
cmake --workflow --preset default
