#!/usr/bin/env bash
# Sets up, builds and runs every test of keypaint: the unit and behaviour suites, the window's
# end-to-end test under Xvfb, the web page's test in Chromium and the benchmark's smoke run;
# then the same suites under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of
# each fuzzer, and a long replay under valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/setup.sh --test

echo "== the web page (its browser test runs with the suites below)"
scripts/build-web.sh

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the suites under the sanitizers"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-sanitize -DKEYPAINT_SANITIZE=ON -DKEYPAINT_WINDOW=OFF \
    -DKEYPAINT_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== fuzzers"
fuzz/run_fuzzers.sh "${KEYPAINT_FUZZ_SECONDS:-20}"

echo "== a long replay under valgrind"
fuzz/valgrind_replay.sh build
