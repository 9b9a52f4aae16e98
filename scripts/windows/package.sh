#!/usr/bin/env bash
# The last stage of the Windows build (scripts/build-windows.sh): from the Windows build folder
# PROGRAMS, with the programs, the driver and the fonts in it, makes in OUT
#   keypaint-VERSION-windows-x64.zip        one folder, keypaint-VERSION, that runs where unpacked
#   keypaint-VERSION-windows-x64-setup.exe  the installer (package/windows/keypaint.nsi, makensis)
# Both hold the two programs (stripped), vga.drv, the four fonts, README.md, LICENSE.txt,
# NOTICE.txt and licences/, the terms of what the programs carry inside, each its Debian
# copyright file: SDL2, libpng, zlib and giflib (from their source packages in SOURCES) and the
# GCC and mingw-w64 run-time libraries (from the compilers' packages).
#
# Usage: package.sh PROGRAMS SOURCES OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
programs=$(cd "$1" && pwd)
sources=$(cd "$2" && pwd)
out=$(mkdir -p "$3" && cd "$3" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$programs/CMakeCache.txt")
[[ -n $version ]] || { echo "no project version in $programs/CMakeCache.txt" >&2; exit 1; }
name=keypaint-$version
stage=$out/package/$name
rm -rf "$out/package"
mkdir -p "$stage/licences"

for file in keypaint.exe keypaint-replay.exe; do
    x86_64-w64-mingw32-strip -o "$stage/$file" "$programs/$file"
done
cp "$programs"/{vga.drv,triplex.jhf,small.jhf,sans.jhf,gothic.jhf} "$stage/"
cp "$root/README.md" "$stage/"
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$root/NOTICE" "$stage/NOTICE.txt"

# licence NAME FILE: FILE, which must be there, is licences/NAME.txt.
licence() {
    if [[ ! -f $2 ]]; then
        echo "no licence file for $1: $2" >&2
        exit 1
    fi
    cp "$2" "$stage/licences/$1.txt"
}
for package in zlib giflib libpng1.6 libsdl2; do
    licence "$package" "$(find "$sources" -mindepth 3 -maxdepth 3 -path "*/$package-*/debian/copyright" | head -n1)"
done
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright
licence mingw-w64-runtime /usr/share/doc/mingw-w64-common/copyright

zip=$out/$name-windows-x64.zip
rm -f "$zip"
(cd "$out/package" && zip -q -r -X "$zip" "$name")

setup=$out/$name-windows-x64-setup.exe
size_kb=$(du -sk "$stage" | cut -f1)
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DICON="$programs/package/windows/keypaint.ico" -DSIZE_KB="$size_kb" \
    "$root/package/windows/keypaint.nsi"
echo "The zip is $zip, the installer $setup."
