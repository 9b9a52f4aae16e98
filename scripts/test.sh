#!/usr/bin/env bash
# Sets up, builds and runs every test of keypaint, with warnings as errors: the default build
# (Release, GCC) with the unit and behaviour suites, the window's end-to-end tests under Xvfb, the
# rooms on a real nats-server, the web page's test in Chromium and Firefox, the Windows build's
# suites, replay, window and installer under Wine, the Debian package's test (lintian; as root
# also apt-get install, a run and a purge) and the benchmark's smoke run; a Debug build that only
# has to compile; the suites and the window's end-to-end test again built with clang under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; a short run of each fuzzer;
# and a long replay under valgrind.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
# Only CI stops on a warning; a user's build keeps going (see CMakeLists.txt).
strict=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

scripts/setup.sh --test

echo "== the web page (its browser test runs with the suites below)"
scripts/build-web.sh

echo "== the Windows build (its tests run under Wine with the suites below)"
KEYPAINT_WINDOWS_CMAKE_OPTIONS=$strict scripts/build-windows.sh

echo "== build and test (Release, gcc)"
cmake -S . -B build "$strict"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== Debug build (gcc)"
cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug "$strict"
cmake --build build-debug -j"$jobs"

echo "== the suites and the window under the sanitizers (clang)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-sanitize -DKEYPAINT_SANITIZE=ON \
    -DKEYPAINT_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "$strict"
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== fuzzers"
fuzz/run_fuzzers.sh "${KEYPAINT_FUZZ_SECONDS:-20}"

echo "== a long replay under valgrind"
fuzz/valgrind_replay.sh build
