#!/usr/bin/env bash
# Builds Brimstow with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh "$@"
cmake --preset ci
cmake --build --preset ci
ctest --preset ci
