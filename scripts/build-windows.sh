#!/usr/bin/env bash
# Cross-builds keypaint for 64-bit Windows with Debian's mingw-w64 (the posix-thread compilers):
# first the libraries it links, from Debian's own source packages, into build-windows/prefix/,
# which later runs reuse: zlib, libpng, giflib, SDL2, OpenSSL's libcrypto and libssl, the NATS C
# client (the rooms' connection) and GoogleTest (from googletest's source), each a static
# library; then the programs and the unit tests into build-windows/build/, with the
# driver and the fonts from a native build (the font converter is a host tool); then what a user
# gets (scripts/windows/package.sh): build-windows/keypaint-VERSION-windows-x64.zip, one folder
# with the two programs, the driver, the fonts, the documents and the licences, and
# build-windows/keypaint-VERSION-windows-x64-setup.exe, the installer of the same. The programs carry
# their C and C++ libraries inside, so they run on a Windows with nothing installed. Nothing is
# downloaded from anywhere but Debian's archive.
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

# OpenSSL's two libraries alone (build_libs: no openssl program, no providers as modules), with
# no configuration file read at start, and its own folder (where it would look for certificates)
# one that only an administrator may write, as in OpenSSL's own Windows builds, not a path of this
# machine that any user may make under C:\. The certificates the window trusts are Windows' own
# (platform/room/nats/system_roots_windows.cpp).
if [[ ! -f $prefix/lib/libssl.a ]]; then
    echo "== OpenSSL"
    src=$(source_of openssl openssl)
    mkdir -p "$out/objects/openssl"
    # Configure takes C:/ for a path under the prefix: the folders are given to make instead.
    openssl_dirs=('OPENSSLDIR=C:/Program Files/Common Files/SSL'
                  'ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3'
                  'MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules')
    (cd "$out/objects/openssl" &&
        CC=gcc-posix CXX=g++-posix "$src/Configure" mingw64 \
            --cross-compile-prefix=x86_64-w64-mingw32- --prefix="$prefix" --libdir=lib \
            no-shared no-tests no-module no-legacy no-autoload-config > /dev/null &&
        make -j"$jobs" build_libs "${openssl_dirs[@]}" > build.log 2>&1 &&
        make install_dev "${openssl_dirs[@]}" > /dev/null) || { tail -n 40 "$out/objects/openssl/build.log" >&2; exit 1; }
fi

# The NATS C client, over that OpenSSL for tls:// servers, without NATS Streaming (which rooms do
# not use and which would need protobuf-c).
if [[ ! -f $prefix/lib/libnats_static.a ]]; then
    echo "== the NATS C client"
    src=$(source_of nats.c nats.c)
    cmake -S "$src" -B "$out/objects/nats" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DKEYPAINT_WINDOWS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DNATS_BUILD_LIB_SHARED=OFF -DNATS_BUILD_LIB_STATIC=ON \
        -DNATS_BUILD_STREAMING=OFF -DNATS_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DNATS_BUILD_WITH_TLS=ON -DNATS_BUILD_TLS_USE_OPENSSL_1_1_API=ON \
        -DNATS_BUILD_OPENSSL_STATIC_LIBS=ON -DOPENSSL_ROOT_DIR="$prefix" > /dev/null
    cmake --build "$out/objects/nats" -j"$jobs" --target nats_static > /dev/null
    cmake --install "$out/objects/nats" > /dev/null
fi

if [[ ! -f $prefix/lib/libgtest.a ]]; then
    echo "== GoogleTest"
    cmake -S /usr/src/googletest -B "$out/objects/gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF \
        -DINSTALL_GTEST=ON > /dev/null
    cmake --build "$out/objects/gtest" -j"$jobs" > /dev/null
    cmake --install "$out/objects/gtest" > /dev/null
fi

echo "== the driver and the fonts, natively"
cmake -S . -B "$out/native" -DCMAKE_BUILD_TYPE=Release -DKEYPAINT_WINDOW=OFF \
    -DKEYPAINT_TESTS=OFF -DKEYPAINT_BENCH=OFF > /dev/null
cmake --build "$out/native" -j"$jobs" --target keypaint_driver keypaint_fonts > /dev/null

echo "== keypaint for Windows"
cmake -S . -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DKEYPAINT_WINDOWS_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DKEYPAINT_HOST_DATA_DIR="$out/native" -DKEYPAINT_BENCH=OFF -DKEYPAINT_ROOMS=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
    -DGIF_LIBRARY="$prefix/lib/libgif.a" -DGIF_INCLUDE_DIR="$prefix/include" \
    ${KEYPAINT_WINDOWS_CMAKE_OPTIONS:-} > /dev/null
cmake --build "$out/build" -j"$jobs"

echo "== the zip and the installer"
scripts/windows/package.sh "$out/build" "$out/source" "$out"
