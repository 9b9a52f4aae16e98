#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers) the
# libraries keypaint links, from Debian's own source packages, into build-windows/prefix/, which
# later runs reuse: zlib, libpng, giflib and SDL2, each a static library. Nothing is downloaded
# from anywhere but Debian's archive.
#
# This is the first stage of the Windows build: the program itself does not cross-build yet (its
# file layer is POSIX alone), so the script stops after the libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
out=$PWD/build-windows
prefix=$out/prefix
toolchain=$PWD/scripts/windows/toolchain.cmake
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

scripts/setup.sh --windows

# apt-get source unpacks each package in a folder of its own, named after its version.
source_of() {
    local package=$1
    mkdir -p "$out/source"
    local found
    found=$(find "$out/source" -maxdepth 1 -type d -name "$2-*" | head -1)
    if [[ -z $found ]]; then
        (cd "$out/source" && apt-get source -qq --only-source "$package" > /dev/null)
        found=$(find "$out/source" -maxdepth 1 -type d -name "$2-*" | head -1)
    fi
    echo "$found"
}

# Compiles the C files named, from `src`, into one static library.
c_library() {
    local name=$1 src=$2
    shift 2
    local objects=$out/objects/$name
    mkdir -p "$objects" "$prefix/lib" "$prefix/include"
    for c in "$@"; do
        "$cc" -O2 -c "$src/$c.c" -o "$objects/$c.o"
    done
    rm -f "$prefix/lib/lib$name.a"
    "$ar" rcs "$prefix/lib/lib$name.a" "$objects"/*.o
}

if [[ ! -f $prefix/lib/libz.a ]]; then
    echo "== zlib"
    src=$(source_of zlib zlib)
    c_library z "$src" adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
        inffast inflate inftrees trees uncompr zutil
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
fi

if [[ ! -f $prefix/lib/libgif.a ]]; then
    echo "== giflib"
    src=$(source_of giflib giflib)
    c_library gif "$src" dgif_lib egif_lib gifalloc gif_err gif_hash openbsd-reallocarray quantize
    cp "$src/gif_lib.h" "$prefix/include/"
fi

if [[ ! -f $prefix/lib/libpng16.a ]]; then
    echo "== libpng"
    src=$(source_of libpng1.6 libpng1.6)
    cmake -S "$src" -B "$out/objects/png" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKEYPAINT_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" \
        -DZLIB_INCLUDE_DIR="$prefix/include" > /dev/null
    cmake --build "$out/objects/png" -j"$jobs" > /dev/null
    cmake --install "$out/objects/png" > /dev/null
fi

if [[ ! -f $prefix/lib/libSDL2.a ]]; then
    echo "== SDL2"
    src=$(source_of libsdl2 libsdl2)
    cmake -S "$src" -B "$out/objects/sdl2" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF \
        -DSDL_STATIC=ON -DSDL_TEST=OFF > /dev/null
    cmake --build "$out/objects/sdl2" -j"$jobs" > /dev/null
    cmake --install "$out/objects/sdl2" > /dev/null
fi

echo "The libraries for Windows are in $prefix."

# The zip and the installer, once the programs are built (in build-windows/program/).
programs=$out/program
if [[ -f $programs/keypaint.exe && -f $programs/keypaint-replay.exe ]]; then
    echo "== The zip and the installer"
    scripts/windows/package.sh "$programs" "$out/source" "$out"
fi
