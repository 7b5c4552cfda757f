#!/usr/bin/env bash
# Gives a Qt 6.4.2 for 64-bit Windows (qtbase, cross-built with Debian's
# MinGW-w64 in its posix thread model) and prints its prefix as the last line.
#
#   scripts/qt-mingw.sh
#
# In order, it takes:
#   1. the Qt already unpacked or built into the cache folder;
#   2. a tarball whose SHA-256 is the one in cmake/qt-mingw-6.4.2.tar.xz.sha256:
#      $BRIMSTOW_QT_MINGW_TARBALL, then ../shared/qt-mingw/ beside the
#      checkout, then the cache folder;
#   3. otherwise a build from Debian bookworm's own source package qt6-base
#      (about 4 minutes on 15 cores, 20 on 2), adding a deb-src entry for
#      bookworm main when apt has none (with sudo when not root).
# The cache folder is $BRIMSTOW_CACHE, else ${XDG_CACHE_HOME:-~/.cache}/brimstow.
# Environment: JOBS (parallel compile jobs, default: every core).
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
version=6.4.2
debian_version=6.4.2+dfsg-10
cache=${BRIMSTOW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brimstow}
prefix=$cache/qt-mingw-$version
tarball_name=qt-mingw-$version.tar.xz
expected=$(awk '{print $1; exit}' "$checkout/cmake/$tarball_name.sha256")

say() { echo "qt-mingw: $*" >&2; }

if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi
mkdir -p "$cache"
stage=$(mktemp -d "$cache/.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# A finished Qt moves into place whole, so an interrupted run leaves nothing
# that a later one would take for complete.
finish() {
  echo "$1" >"$stage/qt-mingw/.complete"
  rm -rf "$prefix"
  mv "$stage/qt-mingw" "$prefix"
  echo "$prefix"
  exit 0
}

for tarball in "${BRIMSTOW_QT_MINGW_TARBALL:-}" "$checkout/../shared/qt-mingw/$tarball_name" \
  "$cache/$tarball_name"; do
  [[ -n $tarball && -f $tarball ]] || continue
  actual=$(sha256sum "$tarball" | awk '{print $1}')
  if [[ $actual != "$expected" ]]; then
    say "$tarball: checksum $actual is not the expected $expected; not used"
    continue
  fi
  say "unpacking $tarball"
  tar -C "$stage" -xJf "$tarball"
  [[ -f $stage/qt-mingw/lib/cmake/Qt6/Qt6Config.cmake ]] || {
    say "$tarball holds no qt-mingw/ with Qt's CMake packages"
    exit 1
  }
  finish "tarball $actual"
done

say "no cached Qt for MinGW; building it from Debian's source package qt6-base $debian_version"
host_qt=$(dpkg-query -W -f '${Version}' qt6-base-dev 2>/dev/null || true)
# moc, rcc and uic come from the host Qt, which must be the same version.
[[ $host_qt == "$version"* ]] || {
  say "the host's qt6-base-dev is '${host_qt:-not installed}', not $version (scripts/deps.sh --windows)"
  exit 1
}
for tool in x86_64-w64-mingw32-g++-posix dpkg-source cmake ninja perl; do
  command -v "$tool" >/dev/null || { say "$tool is missing (scripts/deps.sh --windows)"; exit 1; }
done

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)
# Read whole before grep: grep -q stops at its match, and apt-cache would meet
# a closed pipe (SIGPIPE, which pipefail takes for "no such source").
sources=$(apt-cache showsrc qt6-base 2>/dev/null || true)
if ! grep -q "^Version: $debian_version\$" <<<"$sources"; then
  # The same archive and key as the system's first entry.
  uris=http://deb.debian.org/debian
  key=/usr/share/keyrings/debian-archive-keyring.gpg
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    uris=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    key=$(awk '/^Signed-By:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  say "adding a deb-src entry for bookworm main ($uris)"
  printf 'Types: deb-src\nURIs: %s\nSuites: bookworm\nComponents: main\nSigned-By: %s\n' "$uris" "$key" |
    "${sudo[@]}" tee /etc/apt/sources.list.d/brimstow-deb-src.sources >/dev/null
  "${sudo[@]}" apt-get update -qq
fi

src=$cache/src
mkdir -p "$src"
if [[ ! -d $src/qt6-base-$version+dfsg ]]; then
  (cd "$src" && apt-get source -qq "qt6-base=$debian_version" >"$stage/source.log" 2>&1) ||
    { cat "$stage/source.log" >&2; exit 1; }
fi

cat >"$stage/toolchain.cmake" <<EOF
include("$checkout/cmake/mingw-w64-compilers.cmake")
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
EOF

build=$stage/build
mkdir -p "$build"
# -no-feature-tabletevent: Debian's +dfsg source drops wintab, whose header
# the windows plugin's tablet support includes.
# -no-feature-directwrite3 with -no-feature-direct2d: otherwise the windows
# plugin calls a DirectWrite font database that QtGui leaves out, and fails
# to link; the GDI font engine stays.
# The offscreen plugin is built too: the widget suites can run without a display.
say "configuring (log: $cache/qt-configure.log)"
(cd "$build" && "$src/qt6-base-$version+dfsg/configure" \
  -prefix "$stage/qt-mingw" \
  -xplatform win32-g++ -qt-host-path /usr \
  -release -shared -opensource -confirm-license \
  -nomake examples -nomake tests -nomake benchmarks \
  -no-pkg-config -no-opengl -no-dbus -no-icu -no-zstd \
  -qt-zlib -qt-pcre -qt-harfbuzz -qt-freetype -qt-libpng -qt-libjpeg -qt-doubleconversion \
  -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent \
  -no-feature-xml -no-feature-direct2d -no-feature-directwrite3 -no-feature-vulkan \
  -no-feature-tabletevent \
  -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$stage/toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake) >"$cache/qt-configure.log" 2>&1 ||
  { tail -40 "$cache/qt-configure.log" >&2; exit 1; }
jobs=${JOBS:-$(nproc)}
say "building with $jobs jobs (log: $cache/qt-build.log)"
start=$SECONDS
nice -n 19 cmake --build "$build" --parallel "$jobs" >"$cache/qt-build.log" 2>&1 ||
  { grep -A8 FAILED "$cache/qt-build.log" | head -40 >&2; exit 1; }
cmake --install "$build" >"$cache/qt-install.log"
say "built in $((SECONDS - start)) s"
for plugin in platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll; do
  [[ -f $stage/qt-mingw/plugins/$plugin ]] || { say "the build made no $plugin"; exit 1; }
done
finish "built from qt6-base $debian_version"
