#!/usr/bin/env bash
# Renders the README's pictures into docs/: the main window after a Scan of
# the sample installation in a light and a dark palette (scan.png,
# scan-dark.png) and the missing-gauges window of a Find (missing-gauges.png);
# then the main window of the Windows build under Wine (scan-windows.png).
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

# The same window on Windows, under Wine: the Windows build renders it on the
# windows platform plugin, in a Wine prefix of its own whose registry names
# the sample's simulator folder as the simulator's setup does.
scripts/deps.sh --windows
BRIMSTOW_QT_MINGW=$(scripts/qt-mingw.sh | tail -n 1)
export BRIMSTOW_QT_MINGW
cmake --preset windows >/dev/null
cmake --build --preset windows --target brimstow_pictures
work=$(mktemp -d)
trap 'chmod -R u+w "$sample"; rm -rf "$sample"; WINEPREFIX="$work/prefix" wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <"$work/display")"
wineboot -i >/dev/null 2>&1
c=$WINEPREFIX/drive_c
mkdir -p "$c/Program Files/Microsoft Games" "$c/sample" "$c/pictures"
cp -r "$sample/prefix/drive_c/Program Files/Microsoft Games/FS2002" "$c/Program Files/Microsoft Games/"
cp -r "$sample/program" "$c/sample/"
wine reg add 'HKLM\SOFTWARE\Microsoft\DirectPlay\Applications\Flight Simulator 2002' /v Path \
  /t REG_SZ /d 'C:\Program Files\Microsoft Games\FS2002\' /reg:32 /f >/dev/null
# The main window after a Scan only. Without a debugger to start, a fault
# would end the picture program at once, not wait for one to be attached.
status=0
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d" BRIMSTOW_WINE_SESSION= timeout 300 \
  cmake/wine-run.sh build/windows/brimstow_pictures.exe 'C:\sample' 'C:\pictures' scan || status=$?
if [[ $status -ne 0 || ! -f $c/pictures/scan.png ]]; then
  echo "pictures: no Windows picture made (status $status)" >&2
  exit 1
fi
cp "$c/pictures/scan.png" docs/scan-windows.png
kill "$xvfb"
echo "docs/scan-windows.png written"
