#!/usr/bin/env bash
# Builds the command line alone, asking CMake for Qt Core only (Qt Gui and
# Qt Widgets are not even looked for, so a library or executable that used
# them would fail to configure or link), and runs the suites built there:
# the engine, the platform's core, the Clean plan, the command line and the
# executable's options.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh "$@"
cmake --preset command-line
cmake --build --preset command-line
# No display and no platform plugin: a widget made by mistake would fail.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ctest --preset command-line
