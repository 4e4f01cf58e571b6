#!/usr/bin/env bash
# Installs what the tests need (not the benchmarks' packages), builds everything and runs every test:
# tools/test.sh
# The fuzz run comes first, in its own clang++ build, so that the default build's CTest summary is
# the last thing printed.
set -euo pipefail

usage() {
  echo "usage: tools/test.sh"
  echo "  installs what the tests need, checks every C and C++ file's format (clang-format), runs the"
  echo "  fuzzer for 20 s in build-fuzz/, then builds build/"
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
# Every C and C++ file as the house formats it (.clang-format): a change that is not fails here.
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
cmake --workflow --preset fuzz
cmake --workflow --preset default
