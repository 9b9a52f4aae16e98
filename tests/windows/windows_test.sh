#!/usr/bin/env bash
# The Windows build (scripts/build-windows.sh) under Debian's Wine, in a Wine prefix of the test
# build's own, made once per test run:
#   windows_test.sh prefix PREFIX              makes the prefix (wineboot, which takes a while)
#   windows_test.sh unit PREFIX WINBUILD       keypaint_tests.exe, without the cases of POSIX alone
#   windows_test.sh replay PREFIX WINBUILD NATIVEBUILD
#                                              keypaint-replay.exe's --screen PNG and event lines
#                                              against the native keypaint-replay's, on every
#                                              key script of docs/
#   windows_test.sh stop PREFIX                ends the prefix's wineserver
# Each skips (exit 77) when the Windows build or wine64 is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mode=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
# Wine links the prefix's Pictures, Documents and the rest to the home folder's: one of the
# prefix's own, so nothing a test writes there reaches the user's.
export HOME=$WINEPREFIX/home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_PICTURES_DIR
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
if [[ ! -x $wine ]]; then
    echo "SKIP: no wine64 (scripts/setup.sh --test installs it)"
    exit 77
fi
needs() {
    if [[ ! -f $1 ]]; then
        echo "SKIP: no $1 (scripts/build-windows.sh makes it)"
        exit 77
    fi
}

case $mode in
prefix)
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX" "$HOME"
    # No display: Wine's first start says so, and makes the prefix all the same.
    DISPLAY= "$wine" wineboot --init > /dev/null 2>&1
    "$wineserver" -w
    ;;
unit)
    build=$3
    needs "$build/keypaint_tests.exe"
    # Wine's Recycle Bin is the desktop's trash of the machine: one of the test's own.
    export XDG_DATA_HOME=$WINEPREFIX/data
    rm -rf "$XDG_DATA_HOME" && mkdir -p "$XDG_DATA_HOME"
    filter=$(grep -v '^#' "$here/posix_only.txt" | grep . | paste -sd:)
    cd "$build"
    DISPLAY= "$wine" ./keypaint_tests.exe --gtest_brief=1 "--gtest_filter=-$filter"
    ;;
replay)
    build=$3 native=$4
    needs "$build/keypaint-replay.exe"
    needs "$native/keypaint-replay"
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    # Named beyond ASCII, as a user's folder may be: the arguments reach the program in UTF-8.
    out="$scratch/Zoë Łukasiewicz-田中"
    mkdir -p "$out/program"
    for file in keypaint-replay.exe vga.drv triplex.jhf small.jhf sans.jhf gothic.jhf; do
        cp "$build/$file" "$out/program/"
    done
    status=0
    for script in "$here"/../../docs/*.keys; do
        name=$(basename "$script" .keys)-鍵
        cp "$script" "$out/$name.keys"
        (cd "$out" && "$native/keypaint-replay" --screen "native-$name.png" "$name.keys" \
            > "native-$name.txt")
        # Started from another folder: keypaint-replay.exe finds the driver and the fonts beside
        # itself, in a folder named beyond ASCII too.
        (cd "$scratch" && DISPLAY= "$wine" "$out/program/keypaint-replay.exe" \
            --screen "Z:$out/windows-$name.png" "Z:$out/$name.keys" > "$out/windows-$name.txt")
        if ! cmp -s "$out/native-$name.png" "$out/windows-$name.png"; then
            echo "FAIL $name: the screens differ"
            status=1
        elif ! diff <(tr -d '\r' < "$out/windows-$name.txt") "$out/native-$name.txt"; then
            echo "FAIL $name: the event lines differ"
            status=1
        else
            echo "ok $name: the same $(stat -c %s "$out/native-$name.png")-byte PNG and events"
        fi
    done
    exit $status
    ;;
stop)
    [[ -d $WINEPREFIX ]] && "$wineserver" -k 2> /dev/null || true
    ;;
esac
