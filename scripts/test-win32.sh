#!/usr/bin/env bash
# Runs the tests of the Windows layer (platform/win32) and of the
# executable's resources on Wine: builds them with MinGW, makes a Wine prefix
# of their own, writes the simulator folder into both registry views and
# adds a drive that is not ready, runs them and removes the prefix. The
# program's last line is "N passed, N failed"; a failure fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in x86_64-w64-mingw32-g++ wine wineboot wineserver; do
  command -v "$tool" >/dev/null || { echo "test-win32: $tool is missing (scripts/deps.sh --ci)" >&2; exit 1; }
done

work=$(mktemp -d)
export WINEPREFIX="$work/prefix"
# notepad.exe=n: the tests put a stand-in of their own in Notepad's place.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;notepad.exe=n" DISPLAY=
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The executable's resources, filled in as CMake does, in a program of their
# own whose icon and version information the tests read back.
version=$(sed -n 's/^project(Brimstow VERSION \([0-9]*\)\.\([0-9]*\).*/\1 \2/p' CMakeLists.txt)
read -r major minor <<<"$version"
sed -e "s|@PROJECT_VERSION_MAJOR@|$major|g" -e "s|@PROJECT_VERSION_MINOR@|$minor|g" \
  -e "s|@PROJECT_VERSION@|$major.$minor|g" -e "s|@BRIMSTOW_ICON_FILE@|app/brimstow.ico|g" \
  -e "s|@BRIMSTOW_CREDIT@|The Brimstow developers|g" app/brimstow.rc.in >"$work/brimstow.rc"
x86_64-w64-mingw32-windres -I. "$work/brimstow.rc" -O coff -o "$work/brimstow_rc.o"
echo 'int main() { return 0; }' | x86_64-w64-mingw32-g++ -x c++ - -x none "$work/brimstow_rc.o" \
  -o "$work/brimstow_resources.exe"

flags=(-std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -municode -static -I.)
x86_64-w64-mingw32-g++ "${flags[@]}" -DBRIMSTOW_VERSION_MAJOR="$major" \
  -DBRIMSTOW_VERSION_MINOR="$minor" -o "$work/tst_win32.exe" tests/win32/tst_win32.cpp \
  platform/win32/*.cpp -lshell32 -lversion -lgdi32
x86_64-w64-mingw32-g++ "${flags[@]}" -o "$work/editor_standin.exe" tests/win32/editor_standin.cpp

wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
wineserver -w

# Drive R: leads nowhere, like a drive without its medium.
ln -s "$work/no-medium" "$WINEPREFIX/dosdevices/r:"

key='HKLM\SOFTWARE\Microsoft\DirectPlay\Applications\Flight Simulator 2002'
wine reg add "$key" /v Path /t REG_SZ /d 'C:\FS2002 32-bit view' /reg:32 /f >/dev/null
wine reg add "$key" /v Path /t REG_SZ /d 'C:\FS2002 64-bit view' /reg:64 /f >/dev/null
wineserver -w
# Where the 32-bit view lands in system.reg is where Brimstow on Linux reads
# it; the file is whole only once the server has gone.
if ! grep -q -F '[Software\\Wow6432Node\\Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002]' \
  "$WINEPREFIX/system.reg"; then
  echo "test-win32: the 32-bit view is not under Wow6432Node in system.reg" >&2
  exit 1
fi

status=0
wine "$work/tst_win32.exe" || status=$?
wineserver -w
exit "$status"
