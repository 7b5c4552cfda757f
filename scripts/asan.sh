#!/usr/bin/env bash
# Builds Brimstow with the address and undefined-behaviour sanitizers and runs
# every test under them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh "$@"
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
