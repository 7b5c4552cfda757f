#!/bin/bash
# Makes or removes the Wine session the Windows tests run in: a Wine prefix
# of their own, an Xvfb display for the windows platform plugin, and a
# wineserver kept running between tests.
#
#   wine-session.sh start DIR     # ctest's wine_session fixture set-up
#   wine-session.sh stop DIR      # its clean-up: ends Wine and Xvfb, removes DIR
set -euo pipefail
action=$1
dir=$2
export WINEPREFIX="$dir/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
  if [[ -d $WINEPREFIX ]]; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
  # Only the Xvfb this session started: a stale number may name another process.
  local pid
  pid=$(cat "$dir/xvfb.pid" 2>/dev/null || true)
  if [[ -n $pid && $(cat "/proc/$pid/comm" 2>/dev/null) == Xvfb ]]; then
    kill "$pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

case $action in
stop) stop ;;
start)
  stop
  mkdir -p "$dir"
  # Every process started here lets go of ctest's output pipe, or ctest
  # would wait for it after the set-up ends.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" \
    </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 100); do
    [[ -s $dir/display ]] && break
    sleep 0.1
  done
  [[ -s $dir/display ]] || { cat "$dir/xvfb.log" >&2; echo "wine-session: Xvfb did not start" >&2; exit 1; }
  display=":$(tr -d '\n' <"$dir/display")"
  echo "$display" >"$dir/display"
  # The server stays up until the clean-up, not three seconds after each test.
  mkdir -p "$WINEPREFIX"
  DISPLAY=$display wineserver -p </dev/null >/dev/null 2>&1
  DISPLAY=$display wineboot -i </dev/null >"$dir/wineboot.log" 2>&1 ||
    { cat "$dir/wineboot.log" >&2; exit 1; }
  echo "wine-session: prefix $WINEPREFIX on display $display"
  ;;
*)
  echo "usage: wine-session.sh start|stop DIR" >&2
  exit 2
  ;;
esac
