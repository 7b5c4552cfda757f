#!/usr/bin/env bash
# Makes a small sample installation afresh in <dir>, to try Brimstow on:
#   <dir>/prefix   a Wine-style prefix: system.reg records the simulator
#                  folder, dosdevices/c: leads to drive_c
#   <dir>/prefix/drive_c/Program Files/Microsoft Games/FS2002
#                  the simulator: aircraft whose panels use some gauges and
#                  name some that are not installed, and unused gauges
#   <dir>/program  Brimstow's own folder: a copy of the executable (its real
#                  folder, so no link) and sysgau.txt
# Usage: scripts/make-sample.sh <dir> [brimstow executable]
set -euo pipefail

if [[ $# -lt 1 || $# -gt 2 ]]; then
  echo "usage: $0 <dir> [brimstow executable]" >&2
  exit 2
fi
dir=$1
exe=${2:-"$(dirname "$0")/../build/dev/main/brimstow"}
marker=.brimstow-sample

if [[ -e "$dir" ]]; then
  if [[ ! -e "$dir/$marker" && -n "$(ls -A "$dir")" ]]; then
    echo "$dir exists and is no sample made by this script; not touching it" >&2
    exit 1
  fi
  # A gauge made read-only by the sample, or by a Clean's backup, must not
  # stop the removal.
  chmod -R u+w "$dir"
  rm -rf "$dir"
fi
mkdir -p "$dir"
touch "$dir/$marker"

prefix=$dir/prefix
sim="$prefix/drive_c/Program Files/Microsoft Games/FS2002"
mkdir -p "$prefix/dosdevices" "$sim"
ln -s ../drive_c "$prefix/dosdevices/c:"

# Wine writes system.reg with LF line ends; a 32-bit program in a 64-bit
# prefix finds the key under Wow6432Node.
cat > "$prefix/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\Machine

#arch=win64

[Software\\Wow6432Node\\Microsoft\\DirectPlay\\Applications\\Flight Simulator 2002] 1797893850
#time=1dd919ea83676e6
"Path"="C:\\Program Files\\Microsoft Games\\FS2002\\"

REG

printf 'MZ sample simulator\r\n' > "$sim/FS2002.exe"

# panel <file> <gauge>... : a panel configuration with one gauge line per
# gauge, CR LF line ends as the simulator's own files have.
panel() {
  local file=$1
  shift
  mkdir -p "$(dirname "$file")"
  {
    printf '[Window Titles]\r\nWindow00=Main Panel\r\n\r\n'
    printf '[Window00]\r\nfile=panel.bmp\r\nsize_mm=640,480\r\nvisible=1\r\n'
    local i=0
    for g in "$@"; do
      printf 'gauge%02d=%s, %d,%d,80,80\r\n' "$i" "$g" $((20 + i * 90)) 150
      i=$((i + 1))
    done
    printf '\r\n'
  } > "$file"
}

aircraft=$sim/Aircraft
mkdir -p "$aircraft/Cessna/model" "$aircraft/Cessna/texture"
printf '[fltsim.0]\r\ntitle=Sample Cessna\r\n' > "$aircraft/Cessna/aircraft.cfg"
panel "$aircraft/Cessna/Panel/panel.cfg" \
  'Cessna!Airspeed' 'Cessna!Altimeter' 'Bendix_King_Radio!Nav1'
mkdir -p "$aircraft/B737_400"
printf '[fltsim.0]\r\ntitle=Sample 737\r\n' > "$aircraft/B737_400/aircraft.cfg"
panel "$aircraft/B737_400/panel/panel.cfg" \
  '737-400!Attitude' 'Bendix_King_Radio!Nav1' 'Sample_FMC!CDU' 'Weather_Radar'
mkdir -p "$aircraft/Extra_300"
printf '[fltsim.0]\r\ntitle=Sample Extra\r\n' > "$aircraft/Extra_300/aircraft.cfg"
panel "$aircraft/Extra_300/Panel/Panel.cfg" 'Extra300!Airspeed' 'Aerobatic_G_Meter' 'Cessna!Clock'

# gauge <file> <bytes> : a gauge file of that size.
gauges=$sim/Gauges
mkdir -p "$gauges"
gauge() { head -c "$2" /dev/zero | tr '\0' 'G' > "$gauges/$1"; }
gauge Cessna.gau 118784                 # used
gauge Bendix_King_Radio.GAU 65536       # used
gauge 737-400.gau 421888                # used
gauge Extra300.gau 90112                # used
gauge SIM_ICONS.GAU 24576               # unused, but named in sysgau.txt: never offered
gauge Old_Radio.gau 50000               # unused
gauge Tiny_Clock.gau 800                # unused
gauge Concorde_INS.gau 180224           # unused, read-only
chmod a-w "$gauges/Concorde_INS.gau"
gauge Big_Moving_Map.gau 2457600        # unused
gauge Aerobatic_G_Meter.CAB 30000       # named by a panel, installed only as a cabinet: not missing
printf 'Sample gauges for Brimstow\r\n' > "$gauges/readme.txt"

program=$dir/program
mkdir -p "$program"
printf '; Gauges Brimstow never offers for deletion, one name a line\r\nsim_icons\r\n' \
  > "$program/sysgau.txt"
if [[ -f "$exe" ]]; then
  cp "$exe" "$program/brimstow"
else
  echo "note: no executable at $exe; copy brimstow into $program yourself" >&2
fi

echo "Sample installation in $dir"
