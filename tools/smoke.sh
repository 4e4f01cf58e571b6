#!/usr/bin/env bash
# Starts a panel executable offscreen, with any options given after it, and passes if it is still
# running after a few seconds.
set -uo pipefail
panel=${1:?usage: smoke.sh PATH_TO_VORELIN [OPTION...]}
shift
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=offscreen timeout 3 "$panel" "$@"
rc=$?
if [ $rc -ne 124 ]; then
  echo "FAIL: $panel ended early with status $rc"
  exit 1
fi
echo "smoke: $panel $* started and ran until stopped"
