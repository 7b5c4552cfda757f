#!/usr/bin/env bash
# Builds Brimstow and starts it on a sample installation made afresh in
# ./sample, so Scan, Clean and Find can be tried at once.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev
cmake --build --preset dev --target brimstow
scripts/make-sample.sh sample build/dev/main/brimstow
WINEPREFIX="$PWD/sample/prefix" exec sample/program/brimstow
