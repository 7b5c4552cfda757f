#!/usr/bin/env bash
# Checks the Windows packages under Wine, as a user would run them, in a Wine
# prefix of its own made and removed here:
#   - the zip's portable copy on a small installation whose folder only the
#     registry's 32-bit view names: scan --json, find, clean --dry-run,
#     clean < NUL (no terminal: a usage error) and clean --yes give the
#     Windows results; the window opens under Xvfb and closes cleanly;
#   - the installer, per user and for all users: a silent install (/S), the
#     installed --version, the per-user data folder in use, a silent
#     uninstall that leaves no installed file, shortcut or key behind.
#
#   scripts/check-windows.sh ZIP INSTALLER      (scripts/package-windows.sh's two lines)
set -euo pipefail
zip=$(realpath "$1")
installer=$(realpath "$2")
for tool in wine wineboot wineserver Xvfb python3 unzip script; do
  command -v "$tool" >/dev/null || { echo "check-windows: $tool is missing (scripts/deps.sh --windows)" >&2; exit 1; }
done

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "check-windows: $*" >&2
  exit 1
}
step() { echo "check-windows: $*"; }
# Output of a Windows program, without the CR of its line ends.
run() { wine "$@" 2>"$work/stderr" | tr -d '\r'; }

wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
c=$WINEPREFIX/drive_c
user=$(basename "$(ls -d "$c"/users/* | grep -v -i public | head -n 1)")

# A small installation: two gauges a panel uses (one spelled in capitals on
# disk), one no panel uses, and one the panel names that is not installed.
sim=$c/FS2002
mkdir -p "$sim/GAUGES" "$sim/AIRCRAFT/C172/panel"
printf 'MZ' >"$sim/FS2002.EXE"
head -c 1200 /dev/zero >"$sim/GAUGES/Cessna.gau"
head -c 700 /dev/zero >"$sim/GAUGES/bendix.GAU"
head -c 50000 /dev/zero >"$sim/GAUGES/Old_Radio.gau"
printf '[Window00]\r\ngauge00=Cessna!Airspeed, 10,10\r\ngauge01=Bendix!Nav, 20,20\r\ngauge02=Missing_One!X, 1,1\r\n' \
  >"$sim/AIRCRAFT/C172/panel/panel.cfg"
key='HKLM\SOFTWARE\Microsoft\DirectPlay\Applications\Flight Simulator 2002'
wine reg add "$key" /v Path /t REG_SZ /d 'C:\FS2002\' /reg:32 /f >/dev/null

step "portable copy from $(basename "$zip")"
(cd "$c" && unzip -q "$zip")
exe='C:\Brimstow\brimstow.exe'

run "$exe" scan --json >"$work/scan.json" || fail "scan --json: $(cat "$work/stderr")"
python3 - "$work/scan.json" <<'PY' || fail "scan --json: $(cat "$work/scan.json")"
import json, sys
scan = json.load(open(sys.argv[1]))
panel = "C:\\FS2002\\AIRCRAFT\\C172\\PANEL\\PANEL.CFG"
assert scan["simulator"] == "C:\\FS2002", scan["simulator"]
assert scan["gauges"] == [
    {"name": "BENDIX", "file": "C:\\FS2002\\GAUGES\\bendix.GAU", "bytes": 700, "unused": False, "panels": [panel]},
    {"name": "CESSNA", "file": "C:\\FS2002\\GAUGES\\Cessna.gau", "bytes": 1200, "unused": False, "panels": [panel]},
    {"name": "OLD_RADIO", "file": "C:\\FS2002\\GAUGES\\Old_Radio.gau", "bytes": 50000, "unused": True, "panels": []},
], scan["gauges"]
assert scan["unused_bytes"] == 50000
PY
step "scan --json found the simulator through the registry's 32-bit view"

[[ $(run "$exe" find) == 'MISSING_ONE [C:\FS2002\AIRCRAFT\C172\PANEL\PANEL.CFG]' ]] ||
  fail "find: $(run "$exe" find)"
dry=$(run "$exe" clean --dry-run)
[[ $dry == *$'would delete\tC:\\FS2002\\GAUGES\\Old_Radio.gau\t50000'* ]] || fail "clean --dry-run: $dry"
[[ -f $sim/GAUGES/Old_Radio.gau ]] || fail "clean --dry-run deleted a gauge"
status=0
wine cmd /c "$exe clean < NUL" >/dev/null 2>&1 || status=$?
[[ $status == 2 && -f $sim/GAUGES/Old_Radio.gau ]] || fail "clean < NUL: status $status, not the usage error"
# On a console that takes no escape sequences, the progress line is blanked
# with spaces, never with a "[K" written as text.
script -qec "wine '$exe' scan" /dev/null >"$work/console" 2>&1 || true
if grep -aqP '(?<!\x1b)\[K' "$work/console"; then fail "scan on a console wrote [K as text"; fi
# Whatever the console session started has ended before the next command.
wineserver -w
step "find, clean --dry-run, clean < NUL and the console progress as on Windows"

status=0
run "$exe" clean --yes >"$work/clean" || status=$?
[[ $status == 0 ]] || fail "clean --yes: status $status: $(cat "$work/clean" "$work/stderr")"
[[ ! -e $sim/GAUGES/Old_Radio.gau && -f $sim/GAUGES/Cessna.gau ]] ||
  fail "clean --yes: $(cat "$work/clean" "$work/stderr"; ls "$sim/GAUGES")"
[[ -f $c/Brimstow/backup/OLD_RADIO.GAU ]] || fail "clean --yes made no backup OLD_RADIO.GAU: $(ls "$c/Brimstow/backup")"
cmp -s "$c/Brimstow/backup/OLD_RADIO.GAU" <(head -c 50000 /dev/zero) || fail "the backup copy differs"
grep -q OLD_RADIO "$c/Brimstow/CLEANLOG.TXT" || fail "CLEANLOG.TXT names no OLD_RADIO"
step "clean --yes backed up OLD_RADIO.GAU beside the portable copy and deleted it"

# Restore on Windows: the copy goes back to the file its Clean took it from,
# and a log line whose target climbs out of GAUGES is never used: that copy
# is "not in the log", which --yes may put into GAUGES under its own name but
# never where the line points.
head -c 300 /dev/zero >"$c/Brimstow/backup/EVIL.GAU"
printf '2026-12-24T15:05:09+01:00\tdeleted\tC:\\FS2002\\GAUGES\\..\\EVIL.GAU\t300\tC:\\Brimstow\\backup\\EVIL.GAU\r\n' \
  >>"$c/Brimstow/CLEANLOG.TXT"
run "$exe" restore --list --json >"$work/restore.json" || fail "restore --list --json: $(cat "$work/stderr")"
python3 - "$work/restore.json" <<'PY' || fail "restore --list --json: $(cat "$work/restore.json")"
import json, sys
listing = json.load(open(sys.argv[1]))
copies = {c["copy"]: c for c in listing["copies"]}
radio = copies["C:\\Brimstow\\backup\\OLD_RADIO.GAU"]
assert radio["state"] == "ready" and radio["bytes"] == 50000, radio
assert radio["goes_to"].upper() == "C:\\FS2002\\GAUGES\\OLD_RADIO.GAU", radio
evil = copies["C:\\Brimstow\\backup\\EVIL.GAU"]
assert evil["state"] == "not-in-log", evil
PY
status=0
run "$exe" restore --all --yes >"$work/restore" || status=$?
[[ $status == 0 ]] || fail "restore --all --yes: status $status: $(cat "$work/restore" "$work/stderr")"
[[ -f $sim/GAUGES/Old_Radio.gau || -f $sim/GAUGES/OLD_RADIO.GAU ]] ||
  fail "restore put no OLD_RADIO back: $(cat "$work/restore"; ls "$sim/GAUGES")"
cmp -s "$(ls "$sim"/GAUGES/* | grep -i '/old_radio.gau$')" <(head -c 50000 /dev/zero) ||
  fail "the restored gauge differs from its copy"
[[ ! -e $sim/EVIL.GAU ]] || fail "restore used a log line that climbs out of GAUGES"
grep -q $'\trestored\t' "$c/Brimstow/CLEANLOG.TXT" || fail "CLEANLOG.TXT has no restored line"
step "restore put OLD_RADIO back where its Clean found it, and no copy where a climbing log line points"

# A display no one else uses: Xvfb picks a free number. Wine's desktop
# process keeps the display it started with: start the session afresh.
wineserver -k 2>/dev/null || true
wineserver -w
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
display=":$(tr -d '\n' <"$work/display")"
DISPLAY=$display wine "$exe" >"$work/window.log" 2>&1 &
window=$!
sleep 8
kill -0 "$window" 2>/dev/null || fail "the window ended by itself: $(cat "$work/window.log")"
DISPLAY=$display wine taskkill /im brimstow.exe >/dev/null 2>&1 || true
for _ in $(seq 60); do
  kill -0 "$window" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$window" 2>/dev/null && fail "the window did not close when asked"
status=0
wait "$window" || status=$?
[[ $status == 0 ]] || fail "the window closed with status $status: $(cat "$work/window.log")"
step "the window opened and closed cleanly"

for mode in CurrentUser AllUsers; do
  if [[ $mode == CurrentUser ]]; then
    dir="$c/users/$user/AppData/Local/Programs/Brimstow"
    menu="$c/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Brimstow.lnk"
    root=HKCU
  else
    dir="$c/Program Files/Brimstow"
    menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brimstow.lnk"
    root=HKLM
  fi
  wine "$installer" /S "/$mode"
  wineserver -w
  [[ -f $dir/brimstow.exe && -f $dir/uninstall.exe && -f $menu ]] ||
    fail "/$mode: no brimstow.exe, uninstall.exe or Start-menu entry ($dir)"
  windir="$(winepath -w "$dir")"
  version=$(run "$windir\\brimstow.exe" --version) || fail "/$mode: --version ended with status $?: $(cat "$work/stderr")"
  [[ $version == "Brimstow "* ]] || fail "/$mode: --version said '$version'"
  # An installed copy keeps its files in the per-user data folder.
  data="$c/users/$user/AppData/Roaming/Brimstow"
  rm -f "$data/MISSINGGAUGES.TXT"
  status=0
  run "$windir\\brimstow.exe" find --write >"$work/find" || status=$?
  [[ $status == 0 ]] ||
    fail "/$mode: find --write ended with status $status; it printed: $(cat "$work/find" "$work/stderr")"
  [[ -f $data/MISSINGGAUGES.TXT && ! -e $dir/MISSINGGAUGES.TXT ]] ||
    fail "/$mode: the installed copy did not write its report into $data"
  wine "$windir\\uninstall.exe" /S "/$mode"
  wineserver -w
  [[ ! -e $dir && ! -e $menu ]] || fail "/$mode: the uninstaller left $(find "$dir" "$menu" 2>/dev/null | head -n 3)"
  if wine reg query "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brimstow" >/dev/null 2>&1; then
    fail "/$mode: the uninstaller left its registry key"
  fi
  step "installer /$mode: $version installed, its files in the data folder, uninstalled without a trace"
done
