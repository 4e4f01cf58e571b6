#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: tools/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake --workflow --preset default
