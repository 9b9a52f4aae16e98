#!/usr/bin/env bash
# keypaint-bench's cases built for WebAssembly and run under node, each held against the same
# case built natively (GCC, Release) and run on this machine: the table of the README's
# Performance section. Both sides run on keypaint-bench-portable's timing loop, since Debian's
# Google Benchmark is native only. A measurement: it prints, and fails only when a case cannot
# run.
#
# bench/wasm_ratios.sh [--min-time=SECONDS] [--repetitions=N] [--filter=REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build-web.sh > /dev/null
acorn=$(dpkg -L node-acorn | awk '/\/acorn\/package\.json$/ && !found { print; found = 1 }')
export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"

cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DKEYPAINT_BENCH=ON > /dev/null
cmake --build build-web/native -j"$jobs" --target keypaint-bench-portable > /dev/null
cmake --build build-web/wasm -j"$jobs" --target keypaint-bench-portable > /dev/null

native=$(mktemp)
wasm=$(mktemp)
trap 'rm -f "$native" "$wasm"' EXIT
echo "== native" >&2
build-web/native/keypaint-bench-portable "$@" | tee "$native" >&2
echo "== WebAssembly, node $(node --version)" >&2
# This emscripten fetches its .wasm with fetch() when node has one, which cannot read a path.
(cd build-web/wasm && node --no-experimental-fetch keypaint-bench-portable.js "$@") | tee "$wasm" >&2

awk 'NR == FNR { native[$1] = $2; next }
     FNR == 1 { printf "\n%-26s %14s %14s %7s\n", "case", "native ns", "wasm ns", "ratio" }
     ($1 in native) && $3 == "ns" { printf "%-26s %14.1f %14.1f %7.2f\n", $1, native[$1], $2, $2 / native[$1] }' \
    "$native" "$wasm"
