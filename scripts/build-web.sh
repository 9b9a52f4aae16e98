#!/usr/bin/env bash
# Builds keypaint's web page into build-web/site/: index.html, keypaint.js, keypaint.wasm, the
# display driver and the four fonts, a folder that any static web server can serve. Installs
# Debian's emscripten first (through scripts/setup.sh), and makes the data files with a native
# build, since the font converter is a host tool, and bundles the NATS client for rooms.
#
# build-web.sh [--room-server URL[,URL...]]
# --room-server names the site's room server (scripts/room-server.sh runs one): its WebSocket
# addresses (ws:// or wss://), which the page connects to and its content security policy
# allows, and its client addresses (nats:// or tls://) for the window, which the page's room
# links carry. Without it the page offers no "Draw together".
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

room_servers=""
while (($# > 0)); do
    case $1 in
    --room-server)
        [[ $# -ge 2 ]] || { echo "build-web.sh: --room-server needs a URL list" >&2; exit 2; }
        room_servers=$2
        shift 2
        ;;
    --room-server=*)
        room_servers=${1#--room-server=}
        shift
        ;;
    *)
        echo "usage: build-web.sh [--room-server URL[,URL...]]" >&2
        exit 2
        ;;
    esac
done
# Each address goes into the page's policy and its links as it is: a scheme of the four, a host
# and a port, nothing that could end a policy's directive or a link's field.
if [[ -n $room_servers ]]; then
    IFS=, read -ra urls <<< "$room_servers"
    ws=0
    for url in "${urls[@]}"; do
        if ! [[ $url =~ ^(wss?|nats|tls)://[A-Za-z0-9.-]+(:[0-9]{1,5})?/?$ ]]; then
            echo "build-web.sh: not a room server address (ws://, wss://, nats:// or tls://, a host and a port): '$url'" >&2
            exit 2
        fi
        [[ $url == ws* ]] && ws=$((ws + 1))
    done
    if ((${#urls[@]} > 8 || ws == 0)); then
        echo "build-web.sh: --room-server takes 1 to 8 addresses, at least one of them ws:// or wss://" >&2
        exit 2
    fi
fi

scripts/setup.sh --web

# Debian's emscripten runs its JavaScript optimizer on node, which has to find Debian's node
# modules (acorn) in the folder where node-acorn installs them.
# (awk reads the whole list: a grep that stops at its first match would end dpkg by SIGPIPE.)
acorn=$(dpkg -L node-acorn | awk '/\/acorn\/package\.json$/ && !found { print; found = 1 }')
export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"

echo "== the driver and the fonts, natively"
cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DKEYPAINT_WINDOW=OFF \
    -DKEYPAINT_TESTS=OFF -DKEYPAINT_BENCH=OFF > /dev/null
cmake --build build-web/native -j"$jobs" --target keypaint_driver keypaint_fonts

echo "== giflib, from Debian's source package, with emscripten"
# The time-lapse's GIF writer: the same giflib the native keypaint-replay links, so the page's
# GIF is byte for byte the one --movie writes.
gif=build-web/giflib
if [[ ! -f $gif/libgif.a ]]; then
    rm -rf "$gif" && mkdir -p "$gif/source"
    (cd "$gif/source" && apt-get source -qq --only-source giflib > /dev/null)
    src=$(find "$gif/source" -maxdepth 1 -type d -name 'giflib-*' | head -1)
    for c in dgif_lib egif_lib gifalloc gif_err gif_hash openbsd-reallocarray quantize; do
        emcc -O2 -c "$src/$c.c" -o "$gif/$c.o"
    done
    emar rcs "$gif/libgif.a" "$gif"/*.o
    cp "$src/gif_lib.h" "$gif/"
fi

echo "== the NATS client for rooms, from the lock file, with esbuild"
# Installed from npm into the build folder alone; the bundle is a file of the site.
client=build-web/room-client
mkdir -p "$client"
if ! cmp -s platform/devices/web/nats/package-lock.json "$client/package-lock.json" ||
    [[ ! -d $client/node_modules ]]; then
    cp platform/devices/web/nats/package.json platform/devices/web/nats/package-lock.json "$client/"
    (cd "$client" && npm ci --no-audit --no-fund --loglevel=error)
fi

echo "== the page, with emscripten"
# keypaint-bench's cases are built too, for a browser's worker (keypaint-bench-browser, which the
# web tests run briefly); keypaint-bench-portable, for node, only by bench/wasm_ratios.sh.
emcmake cmake -S . -B build-web/wasm -DCMAKE_BUILD_TYPE=Release -DKEYPAINT_WINDOW=OFF \
    -DKEYPAINT_TESTS=OFF -DKEYPAINT_BENCH=ON \
    -DKEYPAINT_WEB_DATA_DIR="$PWD/build-web/native" -DKEYPAINT_SITE_DIR="$PWD/build-web/site" \
    -DGIF_INCLUDE_DIR="$PWD/$gif" -DGIF_LIBRARY="$PWD/$gif/libgif.a" \
    -DKEYPAINT_ROOM_CLIENT_DIR="$PWD/$client" -DKEYPAINT_ROOM_SERVERS="$room_servers" \
    > /dev/null
cmake --build build-web/wasm -j"$jobs"

echo "The page is in build-web/site/. To look at it here:"
echo "  python3 -m http.server --bind 127.0.0.1 --directory build-web/site 8000"
echo "and open http://127.0.0.1:8000/ in a browser."
