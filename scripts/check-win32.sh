#!/usr/bin/env bash
# Compiles the Qt-free Windows files with MinGW, so that they at least build.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -s nullglob
files=(platform/win32/*.cpp)
[[ ${#files[@]} -eq 0 ]] && exit 0
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for f in "${files[@]}"; do
  x86_64-w64-mingw32-g++ -std=c++20 -Wall -Wextra -Werror -I. -c "$f" -o "$out/$(basename "$f" .cpp).o"
done
echo "win32: ${#files[@]} files compiled"
