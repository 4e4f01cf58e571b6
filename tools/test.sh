#!/usr/bin/env bash
# Installs what the tests need (not the benchmarks' packages), builds everything and runs every test:
# tools/test.sh
# The fuzz run comes first, in its own clang++ build, so that the default build's CTest summary is
# the last thing printed.
set -euo pipefail

usage() {
  echo "usage: tools/test.sh"
  echo "  installs what the tests need, runs the fuzzer for 20 s in build-fuzz/, then builds build/"
  echo "  and runs every test there; one label alone: ctest --preset all -L LABEL (see README: Tests)"
  echo "  -h, --help  show this help"
}

case ${1:-} in
  "") ;;
  -h | --help) usage; exit 0 ;;
  *) echo "test: unknown option or argument: $1" >&2; usage >&2; exit 2 ;;
esac

cd "$(dirname "$0")/.."
bash tools/deps.sh run test
cmake --workflow --preset fuzz
cmake --workflow --preset default
