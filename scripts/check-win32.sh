#!/usr/bin/env bash
# Compiles the Qt-free Windows files with MinGW, so that they at least build.
# Then type-checks the Windows branches of the Qt side of the platform layer
# against the host's Qt headers (there is no Qt for MinGW in Debian).
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
files=(platform/win32/*.cpp)
[[ ${#files[@]} -eq 0 ]] && exit 0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for f in "${files[@]}"; do
  x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -I. -c "$f" -o "$out/$(basename "$f" .cpp).o"
done
echo "win32: ${#files[@]} files compiled"

qt=/usr/include/x86_64-linux-gnu/qt6
if [[ -d $qt/QtCore ]]; then
  qtside=()
  for f in platform/core/*.cpp platform/gui/*.cpp main/CommandLine.cpp main/Startup.cpp; do
    # The POSIX and Wine files are not built on Windows.
    case $f in
      platform/core/*Posix.cpp | platform/core/*Wine*.cpp | platform/core/Prefixes.cpp) ;;
      *) qtside+=("$f") ;;
    esac
  done
  for f in "${qtside[@]}"; do
    g++ -std=c++20 -Wall -Wextra -Werror -fsyntax-only -fPIC -D_WIN32 '-D__declspec(x)=' \
      -DQT_NO_KEYWORDS '-DBRIMSTOW_VERSION="0"' '-DBRIMSTOW_INSTALL_BINDIR="C:/bin"' -I. -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets" \
      -I/usr/lib/x86_64-linux-gnu/qt6/mkspecs/linux-g++ "$f"
  done
  echo "win32: Windows branches of ${#qtside[@]} Qt files type-checked"
fi
