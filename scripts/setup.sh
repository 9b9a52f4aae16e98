#!/usr/bin/env bash
# Installs what keypaint needs to build and run on Debian 12 (with --web, what its web page
# needs; with --windows, what its Windows build needs; with --test, what its tests need too, the
# web page's included). Uses apt-get directly as root, through sudo otherwise.
set -euo pipefail

# Versioned names where Debian has several: clang-14 and its runtime and libFuzzer come from
# one LLVM release, and scripts/test.sh and fuzz/run_fuzzers.sh call clang-14 by that name.
# dpkg-dev's dpkg-shlibdeps works out the Debian package's dependencies (--target package).
# libnats-dev (the NATS C client) and libssl-dev (its TLS, and the rooms' encryption and
# signatures) for the window's rooms.
packages=(build-essential dpkg-dev cmake pkg-config libsdl2-dev libx11-dev libpng-dev libgtest-dev libgmock-dev
          libbenchmark-dev hershey-fonts-data libgif-dev libnats-dev libssl-dev)
# The web page: Debian's emscripten (which brings node), rsvg-convert for the app's icons and
# dpkg-dev to unpack giflib's source, which the page's build compiles with emscripten; its
# browser test: Chromium, Firefox ESR and npm.
web=(emscripten librsvg2-bin dpkg-dev)
if [[ "${1:-}" == "--web" ]]; then
    packages+=("${web[@]}")
    # The build bundles the NATS client for the page's rooms from npm.
    command -v npm > /dev/null || packages+=(npm)
fi
# The Windows build (scripts/build-windows.sh): Debian's mingw-w64 with its posix-thread
# compilers, dpkg-dev to unpack the libraries' source packages, GoogleTest's source for the unit
# tests, rsvg-convert and icoutils' icotool for the programs' icon, zip and NSIS for the zip and
# the installer; its tests run under Wine (wine64).
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
         mingw-w64-x86-64-dev dpkg-dev googletest librsvg2-bin icoutils zip nsis)
if [[ "${1:-}" == "--windows" ]]; then
    packages+=("${windows[@]}")
fi
if [[ "${1:-}" == "--test" ]]; then
    packages+=("${web[@]}" "${windows[@]}" wine64 chromium firefox-esr)
    # The machine's node may come with its own npm, outside Debian's packages.
    command -v npm > /dev/null || packages+=(npm)
    packages+=(xvfb xauth xdotool imagemagick clang-14 libclang-rt-14-dev
               libfuzzer-14-dev valgrind desktop-file-utils appstream openbox lintian nats-server
               openssl)
fi

# giflib's source comes from Debian's own source archive, beside the binary one.
sources=/etc/apt/sources.list.d/keypaint-deb-src.sources
need_sources=false
if [[ "${1:-}" == "--web" || "${1:-}" == "--test" || "${1:-}" == "--windows" ]] && [[ ! -f $sources ]]; then
    need_sources=true
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]} == 0)) && ! $need_sources; then
    exit 0
fi

as_root=()
if [[ $(id -u) -ne 0 ]]; then
    as_root=(sudo)
fi
if $need_sources; then
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' \
        'Suites: bookworm bookworm-updates' 'Components: main' \
        'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        "${as_root[@]}" tee "$sources" > /dev/null
fi
"${as_root[@]}" apt-get update -qq
if ((${#missing[@]} > 0)); then
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi
