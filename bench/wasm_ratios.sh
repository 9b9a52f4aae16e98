#!/usr/bin/env bash
# keypaint-bench's cases built for WebAssembly and run under node, each held against the same
# case built natively (GCC, Release) and run on this machine: the table of the README's
# Performance section. Both sides run on keypaint-bench-portable's timing loop, since Debian's
# Google Benchmark is native only. The two sides take turns, three rounds by default, and each
# keeps its fastest round: on a shared machine a slow spell then weighs on neither side alone.
# A measurement: it prints, and fails only when a case cannot run.
#
# bench/wasm_ratios.sh [--rounds=N] [--min-time=SECONDS] [--repetitions=N] [--filter=REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

rounds=3
args=()
for arg in "$@"; do
    case $arg in
        --rounds=*) rounds=${arg#--rounds=} ;;
        *) args+=("$arg") ;;
    esac
done

scripts/build-web.sh > /dev/null
acorn=$(dpkg -L node-acorn | awk '/\/acorn\/package\.json$/ && !found { print; found = 1 }')
export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"

cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DKEYPAINT_BENCH=ON > /dev/null
cmake --build build-web/native -j"$jobs" --target keypaint-bench-portable > /dev/null
cmake --build build-web/wasm -j"$jobs" --target keypaint-bench-portable > /dev/null

native=$(mktemp)
wasm=$(mktemp)
trap 'rm -f "$native" "$wasm"' EXIT
for ((round = 1; round <= rounds; ++round)); do
    echo "== round $round of $rounds: native" >&2
    build-web/native/keypaint-bench-portable "${args[@]}" | tee -a "$native" >&2
    echo "== round $round of $rounds: WebAssembly, node $(node --version)" >&2
    # This emscripten fetches its .wasm with fetch() when node has one, which cannot read a path.
    (cd build-web/wasm && node --no-experimental-fetch keypaint-bench-portable.js "${args[@]}") |
        tee -a "$wasm" >&2
done

awk 'FNR == 1 { side++ }
     $3 == "ns" && side == 1 { if (!($1 in native)) { order[++n] = $1; native[$1] = $2 }
                               if ($2 < native[$1]) native[$1] = $2 }
     $3 == "ns" && side == 2 { if (!($1 in wasm) || $2 < wasm[$1]) wasm[$1] = $2 }
     END { printf "\n%-26s %14s %14s %7s\n", "case", "native ns", "wasm ns", "ratio"
           for (i = 1; i <= n; i++) if (order[i] in wasm)
               printf "%-26s %14.1f %14.1f %7.2f\n", order[i], native[order[i]], wasm[order[i]],
                      wasm[order[i]] / native[order[i]] }' \
    "$native" "$wasm"
