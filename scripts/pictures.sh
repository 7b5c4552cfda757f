#!/usr/bin/env bash
# Renders the README's pictures into docs/: the main window after a Scan of
# the sample installation in a light and a dark palette (scan.png,
# scan-dark.png) and the missing-gauges window of a Find (missing-gauges.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset dev
cmake --build --preset dev --target brimstow brimstow_pictures
# A fixed, short folder, since the pictures show its path; make-sample.sh
# replaces only a sample it made itself.
sample=${TMPDIR:-/tmp}/brimstow-sample
scripts/make-sample.sh "$sample" build/dev/main/brimstow > /dev/null
trap 'chmod -R u+w "$sample"; rm -rf "$sample"' EXIT
QT_QPA_PLATFORM=offscreen build/dev/tests/commands/brimstow_pictures "$sample" docs
echo "docs/scan.png, docs/scan-dark.png and docs/missing-gauges.png written"
