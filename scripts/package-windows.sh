#!/usr/bin/env bash
# Makes what a Windows user downloads, cross-built on Debian: a zip of the
# program folder (brimstow.exe, the Qt libraries and plugins it loads, the
# compiler's runtime, the licences and a read-me) and an installer made with
# NSIS. Prints the zip's path, then the installer's, as the last two lines.
#
#   scripts/package-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows >&2
BRIMSTOW_QT_MINGW=$(scripts/qt-mingw.sh | tail -n 1)
export BRIMSTOW_QT_MINGW
# The executable of the windows preset, the one its suites test (CI has just
# built and run them), shipped without its debugging information.
cmake --preset windows >&2
cmake --build --preset windows --target brimstow >&2

version=$(sed -n 's/^project(Brimstow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out=$PWD/build/windows-package
stage=$out/Brimstow
rm -rf "$stage"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/licences"

qt=$BRIMSTOW_QT_MINGW
gcc=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | head -n 1)
cp build/windows/brimstow.exe "$stage/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp "$qt/plugins/imageformats/qico.dll" "$stage/imageformats/"
cp "$gcc/libstdc++-6.dll" "$gcc/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$stage/"
find "$stage" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded

# Text files in Windows line ends, so Notepad shows them whole.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf LICENSE "$stage/LICENSE.txt"
crlf /usr/share/common-licenses/LGPL-3 "$stage/licences/LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/licences/GPL-3.txt"
sed "s/@VERSION@/$version/g" packaging/windows/README.txt.in >"$stage/README.tmp"
crlf "$stage/README.tmp" "$stage/README.txt"
rm "$stage/README.tmp"

zip=$out/brimstow-$version-windows-x64.zip
rm -f "$zip"
(cd "$out" && zip -qr -9 "$zip" Brimstow)

# The installer installs and removes exactly the files of the zip.
files=$out/files.nsh
unfiles=$out/unfiles.nsh
: >"$files"
: >"$unfiles"
while IFS= read -r dir; do
  win=${dir//\//\\}
  echo "SetOutPath \"\$INSTDIR${win:+\\$win}\"" >>"$files"
  while IFS= read -r f; do
    echo "File \"$(printf '%s' "$stage/${dir:+$dir/}$f" | tr / '\\')\"" >>"$files"
    echo "Delete \"\$INSTDIR\\${win:+$win\\}$f\"" >>"$unfiles"
  done < <(cd "$stage/$dir" && find . -maxdepth 1 -type f -printf '%f\n' | sort)
done < <(cd "$stage" && find . -type d -printf '%P\n' | sort)
echo "SetOutPath \"\$INSTDIR\"" >>"$files"
(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | sort -r) | while IFS= read -r dir; do
  echo "RMDir \"\$INSTDIR\\${dir//\//\\}\"" >>"$unfiles"
done
cp app/brimstow.ico "$out/brimstow.ico"
installer=$out/brimstow-$version-windows-x64-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$installer" \
  packaging/windows/brimstow.nsi >&2

echo "$zip"
echo "$installer"
