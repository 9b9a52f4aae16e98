#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for SECONDS seconds, all at once, from the seeds in fuzz/corpus. Fails when any
# target finds a crash, a leak, undefined behaviour, a broken invariant or an input that takes
# longer than 10 seconds of a core; the input that did it is kept in the build folder's
# fuzz-artifacts.
#
#   fuzz/run_fuzzers.sh [SECONDS]      (default 30; KEYPAINT_FUZZ_BUILD picks the build folder)
set -euo pipefail

seconds=${1:-30}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KEYPAINT_FUZZ_BUILD:-$root/build-fuzz}

# Target, longest input, dictionary (if any). A key stream of 1 KiB is hundreds of commands; the font
# limit lets the smallest real face through whole.
targets=(
    "fuzz_key_loop 1024 key_loop.dict"
    "fuzz_driver_file 2048 driver_file.dict"
    "fuzz_stroke_font 16384 stroke_font.dict"
    "fuzz_key_script 4096 key_script.dict"
    "fuzz_history_file 65536"
    "fuzz_png_file 16384"
)
names=()
for t in "${targets[@]}"; do names+=("${t%% *}"); done

# The fuzzers run all at once. With fewer cores than fuzzers each gets a share of a core, and
# an input that takes 10 s alone takes that many times longer: the time-out grows with it, so a
# small CI machine does not report a slow share of a core as a hang.
cores=$(nproc)
per_core=$(((${#targets[@]} + cores - 1) / cores))
timeout=$((10 * per_core))

CC=${CC:-clang-14} CXX=${CXX:-clang++-14} cmake -S "$root" -B "$build" -DKEYPAINT_FUZZ=ON \
    -DKEYPAINT_WINDOW=OFF -DKEYPAINT_BENCH=OFF -DKEYPAINT_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${names[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"

pids=()
for t in "${targets[@]}"; do
    read -r name max_len dict <<<"$t"
    # New inputs go to a scratch folder; the committed seeds stay as they are.
    mkdir -p "$work/$name"
    (cd "$build" && "./$name" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
        ${dict:+-dict="$root/fuzz/$dict"} -artifact_prefix="$artifacts/$name-" -print_final_stats=1 \
        "$work/$name" "$root/fuzz/corpus/$name" >"$work/$name.log" 2>&1) &
    pids+=($!)
done

failed=0
for i in "${!names[@]}"; do
    name=${names[$i]}
    if wait "${pids[$i]}"; then
        echo "$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log" | tail -1)"
    else
        failed=1
        echo "$name: FAILED, last lines of its log:"
        tail -n 40 "$work/$name.log"
    fi
done
if ((failed)); then
    echo "fuzzing found a problem; the inputs are in $artifacts"
    exit 1
fi
echo "all fuzzers ran ${seconds}s without a finding"
