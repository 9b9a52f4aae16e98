#!/usr/bin/env bash
# keypaint-bench's cases built for WebAssembly and run in the browsers the page runs in (Debian's
# Chromium and Firefox ESR, in a worker of a page, through tests/web/bench_browser.mjs) or under
# node, each held against the same case built natively (GCC, Release) and run on this machine:
# the table of the README's Performance section. Every side runs on keypaint-bench-portable's
# timing loop, since Debian's Google Benchmark is native only. The sides take turns, three
# rounds by default, and each keeps its fastest round: on a shared machine a slow spell then
# weighs on no side alone. A measurement: it prints, and fails only when a case cannot run.
#
# bench/wasm_ratios.sh [--in=chromium,firefox,node] [--rounds=N] [--min-time=SECONDS]
#                      [--repetitions=N] [--filter=REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

rounds=3
hosts=chromium,firefox
args=()
for arg in "$@"; do
    case $arg in
        --rounds=*) rounds=${arg#--rounds=} ;;
        --in=*) hosts=${arg#--in=} ;;
        *) args+=("$arg") ;;
    esac
done
IFS=, read -r -a hosts <<< "$hosts"
for host in "${hosts[@]}"; do
    case $host in
        chromium | firefox | node) ;;
        *) echo "wasm_ratios.sh: --in takes chromium, firefox and node, not '$host'" >&2; exit 2 ;;
    esac
done

scripts/build-web.sh > /dev/null
acorn=$(dpkg -L node-acorn | awk '/\/acorn\/package\.json$/ && !found { print; found = 1 }')
export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"

cmake -S . -B build-web/native -DCMAKE_BUILD_TYPE=Release -DKEYPAINT_BENCH=ON > /dev/null
cmake --build build-web/native -j"$jobs" --target keypaint-bench-portable > /dev/null
cmake --build build-web/wasm -j"$jobs" --target keypaint-bench-portable keypaint-bench-browser \
    > /dev/null

run() {
    case $1 in
        native) build-web/native/keypaint-bench-portable "${args[@]}" ;;
        # This emscripten fetches its .wasm with fetch() when node has one, which cannot read a
        # path.
        node) (cd build-web/wasm && node --no-experimental-fetch keypaint-bench-portable.js "${args[@]}") ;;
        chromium) tests/web/web_test.sh build-web/site build-web/native --bench build-web/wasm "${args[@]}" ;;
        firefox) tests/web/web_test.sh build-web/site build-web/native --bench build-web/wasm --firefox "${args[@]}" ;;
    esac
}
describe() {
    case $1 in
        native) echo "native" ;;
        node) echo "node $(node --version)" ;;
        chromium) /usr/lib/chromium/chromium --version 2> /dev/null ;;
        firefox) firefox-esr --version 2> /dev/null ;;
    esac
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sides=(native "${hosts[@]}")
for ((round = 1; round <= rounds; ++round)); do
    for side in "${sides[@]}"; do
        echo "== round $round of $rounds: $(describe "$side")" >&2
        run "$side" | tee -a "$out/$side" >&2
    done
done

# One column of times and one of ratios to native for each host, each side's fastest round.
(cd "$out" && awk '
    FNR == 1 { side = FILENAME; if (side != "native") hosts[++h] = side }
    $3 == "ns" { key = side SUBSEP $1
                 if (side == "native" && !($1 in seen)) { seen[$1] = 1; order[++n] = $1 }
                 if (!(key in best) || $2 < best[key]) best[key] = $2 }
    END { printf "\n%-26s %14s", "case", "native ns"
          for (j = 1; j <= h; j++) printf " %14s %7s", hosts[j] " ns", "ratio"
          printf "\n"
          for (i = 1; i <= n; i++) {
              c = order[i]; printf "%-26s %14.1f", c, best["native", c]
              for (j = 1; j <= h; j++) {
                  if ((hosts[j], c) in best)
                      printf " %14.1f %7.2f", best[hosts[j], c], best[hosts[j], c] / best["native", c]
                  else printf " %14s %7s", "-", "-"
              }
              printf "\n"
          } }' native "${hosts[@]}")
