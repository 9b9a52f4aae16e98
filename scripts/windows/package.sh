#!/usr/bin/env bash
# The last stage of the Windows build (scripts/build-windows.sh): from the Windows build folder
# PROGRAMS, with the programs, the driver and the fonts in it, makes in OUT
#   keypaint-VERSION-windows-x64.zip        one folder, keypaint-VERSION, that runs where unpacked
#   keypaint-VERSION-windows-x64-setup.exe  the installer (package/windows/keypaint.nsi, makensis)
# Both hold the two programs (stripped), vga.drv, the four fonts, README.md, LICENSE.txt,
# NOTICE.txt and licences/, the terms of what the programs carry inside, each its Debian
# copyright file: SDL2, libpng, zlib, giflib, OpenSSL and the NATS C client (from their source
# packages in SOURCES; the last two followed by the Apache License 2.0 itself, their upstream
# LICENSE file, which their copyright files only name) and the GCC and mingw-w64 run-time
# libraries (from the compilers' packages).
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

# licence NAME FILE...: the FILEs, which must be there, one after the other, are
# licences/NAME.txt.
licence() {
    local name=$1
    shift
    for file in "$@"; do
        if [[ ! -f $file ]]; then
            echo "no licence file for $name: $file" >&2
            exit 1
        fi
    done
    cat "$@" > "$stage/licences/$name.txt"
}
# source_file PACKAGE PATH: PATH in PACKAGE's unpacked source.
source_file() {
    local files=("$sources/$1"-*/"$2")
    echo "${files[0]}"
}
for package in zlib giflib libpng1.6 libsdl2; do
    licence "$package" "$(source_file "$package" debian/copyright)"
done
licence openssl "$(source_file openssl debian/copyright)" "$(source_file openssl LICENSE.txt)"
licence nats.c "$(source_file nats.c debian/copyright)" "$(source_file nats.c LICENSE)"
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
