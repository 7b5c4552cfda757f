#!/usr/bin/env bash
# Checks the Debian package that scripts/package.sh built, without installing
# it: its file list, the desktop entry, the AppStream data, lintian, and that
# the packaged executable runs.
# Usage: scripts/check-package.sh build/package/brimstow_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
cd "$(dirname "$0")/.."
scripts/deps.sh --package

app_id=$(sed -n 's/^BRIMSTOW_APP_ID:STRING=//p' build/package/CMakeCache.txt)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/package/CMakeCache.txt)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== file list"
dpkg-deb -c "$deb" | awk '{print $1, $6}' | tee "$work/list"
for f in usr/bin/brimstow \
  "usr/share/applications/$app_id.desktop" \
  "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
  "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
  "usr/share/icons/hicolor/256x256/apps/$app_id.png" \
  usr/share/man/man1/brimstow.1.gz \
  usr/share/doc/brimstow/copyright usr/share/doc/brimstow/changelog.gz; do
  grep -q " \./$f\$" "$work/list" || { echo "missing from the package: /$f" >&2; exit 1; }
done
if grep -v '^d' "$work/list" | grep -v ' \./usr/\(bin\|share\)/' >&2; then
  echo "files outside /usr/bin and /usr/share" >&2
  exit 1
fi

echo "== control"
dpkg-deb -f "$deb"

dpkg-deb -x "$deb" "$work/root"
echo "== desktop-file-validate"
desktop-file-validate "$work/root/usr/share/applications/$app_id.desktop"
echo "== appstreamcli validate"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/$app_id.metainfo.xml"

echo "== lintian"
# Warnings are shown; errors fail. With an example.org maintainer address
# (BRIMSTOW_MAINTAINER_EMAIL) lintian has nothing to say about it.
lintian --info --display-info --fail-on error "$deb"

echo "== the packaged executable"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/bin/brimstow" --version)
echo "$out"
[[ $out == "Brimstow $version" ]] || { echo "unexpected --version: $out" >&2; exit 1; }
# Read whole before grep: grep -q stops at its match, and the rest of the
# help would meet a closed pipe (SIGPIPE, which pipefail takes as a failure).
help=$("$work/root/usr/bin/brimstow" --help)
grep -q '^Usage: brimstow' <<<"$help"
echo "package checked: $deb"
