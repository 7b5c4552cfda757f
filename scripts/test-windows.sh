#!/usr/bin/env bash
# Cross-builds Brimstow and its tests for 64-bit Windows with warnings as
# errors, and runs every suite under Wine. Arguments go to ctest
# (scripts/test-windows.sh -R commands_ runs the command suites alone).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows
BRIMSTOW_QT_MINGW=$(scripts/qt-mingw.sh | tail -n 1)
export BRIMSTOW_QT_MINGW
cmake --preset windows
cmake --build --preset windows
ctest --preset windows "$@"
