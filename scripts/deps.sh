#!/usr/bin/env bash
# Installs the Debian 12 packages Brimstow needs to build, test and run, when
# they are missing. Uses sudo when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev help2man
  fonts-liberation2
  xvfb xauth
)
if [[ "${1:-}" == "--bench" ]]; then
  # The benchmark's second pipeline peer.
  packages+=(ripgrep)
fi
if [[ "${1:-}" == "--package" || "${1:-}" == "--ci" ]]; then
  # The Debian package: its dependencies from the binary, and its checks.
  packages+=(dpkg-dev file desktop-file-utils appstream lintian)
fi
if [[ "${1:-}" == "--windows" || "${1:-}" == "--ci" ]]; then
  # The Windows program: MinGW-w64 in its posix thread model, Debian's Qt
  # source package when no cached Qt for MinGW is at hand (dpkg-source),
  # Wine and Xvfb to run the suites, zip and NSIS for the packages.
  packages+=(g++-mingw-w64-x86-64-posix dpkg-dev xz-utils perl wine wine64 zip unzip nsis python3)
fi
if [[ "${1:-}" == "--ci" ]]; then
  # Cross-compile check of the Windows-only files and their tests under Wine
  # (wine64 alone puts no `wine` command on the path), sanitizers and fuzzing,
  # and the format check.
  packages+=(g++-mingw-w64-x86-64 wine wine64 clang libclang-rt-14-dev clang-format)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
