#!/usr/bin/env bash
# Builds the Debian package of Brimstow in build/package and prints its path
# as the last line. Installs what it needs when it is missing, like the other
# scripts. Extra arguments go to CMake, e.g.
#   scripts/package.sh -DBRIMSTOW_MAINTAINER_EMAIL=you@your.domain
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --package

# Debian's hardening and reproducibility flags, as a Debian build would use.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)

cmake --preset package -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" "$@" >&2
cmake --build --preset package >&2
rm -f build/package/brimstow_*.deb
(cd build/package && cpack -G DEB) >&2
ls "$PWD"/build/package/brimstow_*.deb
