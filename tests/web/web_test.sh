#!/usr/bin/env bash
# Runs the web page's browser test: installs playwright-core and puppeteer-core from the
# committed lock file (into the build folder, never a browser) and types into Debian's Chromium,
# or with --firefox into Debian's Firefox ESR. Skips only when the page has not been built
# (scripts/build-web.sh writes it).
#
# web_test.sh SITE_DIR BUILD_DIR [--firefox | --rooms | --rooms-bench | --measure |
#                                  --screenshot OUT.png |
#                                  --bench WASM_BUILD_DIR [--firefox] [BENCH_OPTIONS...]]
# With --measure it prints the page's figures for the README instead (tests/web/measure.mjs);
# with --screenshot it takes the README's pictures of the page's controls and of the page on a phone
# (beside OUT.png: web-phone.png, web-phone-landscape.png); with --bench it runs
# keypaint-bench's portable cases in the browser (tests/web/bench_browser.mjs); with --rooms it
# runs the rooms test against a room server of its own (tests/web/rooms_test.mjs), and with
# --rooms-bench it prints the rooms' figures (tests/web/rooms_bench.mjs).
set -euo pipefail
site=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)

if [[ ! -f "$site/index.html" || ! -f "$site/keypaint.wasm" ]]; then
    echo "SKIP: no web page in $site (scripts/build-web.sh builds it)"
    exit 77
fi

modules="$build/web-test"
mkdir -p "$modules"
# The Chromium and the Firefox test may start together (ctest -j): one installs, the other waits,
# and a file is copied only when it changed, never under a test that is reading it.
exec {lock}> "$modules.lock"
flock "$lock"
if ! cmp -s "$here/package-lock.json" "$modules/package-lock.json" || [[ ! -d "$modules/node_modules" ]]; then
    cp "$here/package.json" "$here/package-lock.json" "$modules/"
    (cd "$modules" && npm ci --no-audit --no-fund --loglevel=error)
fi
for file in "$here"/*.mjs; do
    cmp -s "$file" "$modules/${file##*/}" || cp "$file" "$modules/"
done
flock -u "$lock"
if [[ "${3:-}" == "--rooms" ]]; then
    exec node "$modules/rooms_test.mjs" "$site" "$build/keypaint-replay" "$here/../.."
fi
if [[ "${3:-}" == "--rooms-bench" ]]; then
    exec node "$modules/rooms_bench.mjs" "$site" "$here/../.." "${@:4}"
fi
if [[ "${3:-}" == "--measure" ]]; then
    exec node "$modules/measure.mjs" "$site"
fi
if [[ "${3:-}" == "--bench" ]]; then
    exec node "$modules/bench_browser.mjs" "${@:4}"
fi
if [[ "${3:-}" == "--screenshot" ]]; then
    exec node "$modules/screenshot.mjs" "$site" "$here/../../docs" "$4"
fi
exec node "$modules/web_test.mjs" "$site" "$build/keypaint-replay" "$here/../../docs" ${3:+"$3"}
