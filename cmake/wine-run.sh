#!/bin/sh
# Runs a Windows program under Wine with the Qt for MinGW and the compiler's
# runtime on its DLL path: the build's CMAKE_CROSSCOMPILING_EMULATOR, so
# ctest runs each test as "wine-run.sh test.exe ...".
#
# BRIMSTOW_QT_MINGW names that Qt. BRIMSTOW_WINE_SESSION names the folder
# wine-session.sh made (its prefix and its Xvfb display); without it the
# caller's WINEPREFIX and DISPLAY are used.
set -eu
if [ -n "${BRIMSTOW_WINE_SESSION:-}" ]; then
  export WINEPREFIX="$BRIMSTOW_WINE_SESSION/prefix"
  DISPLAY=$(cat "$BRIMSTOW_WINE_SESSION/display")
  export DISPLAY
fi
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
gccdir=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | head -n 1)
export WINEPATH="$(winpath "$BRIMSTOW_QT_MINGW/bin");$(winpath "$gccdir");$(winpath /usr/x86_64-w64-mingw32/lib)"
# Wine keeps the Unix side's QT_* variables out of a Windows process; a copy
# prefixed with WINE arrives without the prefix (WINEQT_X=1 as QT_X=1).
for v in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$v=\"\$$v\""
done
# The offscreen plugin finds no fonts on Windows, so widgets there measure
# text as nothing: the tests run on the windows plugin, on the session's Xvfb.
if [ -n "${BRIMSTOW_WINE_SESSION:-}" ]; then export WINEQT_QPA_PLATFORM=windows; fi
export WINEQT_PLUGIN_PATH="$(winpath "$BRIMSTOW_QT_MINGW/plugins")"
# QtTest writes to OutputDebugString, not to standard error, when standard
# error is no console.
export WINEQT_FORCE_STDERR_LOGGING=1
exec wine "$@"
