#!/usr/bin/env bash
# keypaint.exe from the Windows zip (scripts/build-windows.sh makes it) under Wine on our own X
# server (Xvfb), typed to as a keyboard does (xdotool): the splash shows, the keys draw, and
# F12's PNG is, pixel for pixel, what the native keypaint-replay draws from the same keys.
# Without its driver it says the two lines on its console, or, started with no console, in a
# message box. Exits 77 (skipped) when the zip, Wine or a tool is missing.
#
# Usage: window_test.sh PREFIX PACKAGE_DIR NATIVE_BUILD_DIR (the last with keypaint-replay and
# vga.drv)
set -u

prefix=$1
zip=$(ls "$2"/keypaint-*-windows-x64.zip 2>/dev/null | head -n1)
if [ -z "$zip" ]; then
    echo "SKIP: no Windows zip in $2 (scripts/build-windows.sh makes it)"
    exit 77
fi
for tool in Xvfb xdotool import convert compare unzip; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
native=$(cd "$3" && pwd)
work=$(mktemp -d)
failures=0
# shellcheck source=tests/windows/wine_harness.sh
source "$(dirname "$0")/wine_harness.sh"

unzip -q "$zip" -d "$work/zip"
program_dir=$(ls -d "$work"/zip/keypaint-* | head -n1)

start_xvfb
export SDL_AUDIODRIVER=dummy
wine_ready

# --- Without the driver: the two lines on the console, or in a message box without one.

expected_failure=$'Program terminated!  Either the driver is not in this\ndirectory, or you don\'t have a vga monitor.'
mkdir -p "$work/no-driver"
cp "$program_dir/keypaint.exe" "$work/no-driver/"
out=$(cd "$work/no-driver" && timeout 60 "$wine" ./keypaint.exe 2>"$work/err" | tr -d '\r')
code=${PIPESTATUS[0]}
if [ "$code" -eq 0 ] && [ "$out" = "$expected_failure" ] && grep -q "vga.drv is missing" "$work/err"; then
    pass "without the driver, from a console: the two lines, why on standard error, exit code 0"
else
    fail "without the driver, from a console: exit code $code, output: $out, error: $(cat "$work/err")"
fi
# `start` runs it as the desktop would: with no standard streams.
(cd "$work/no-driver" && exec timeout 60 "$wine" start /wait keypaint.exe >"$work/start.out" 2>&1) &
starter=$!
box=$(window_named '^keypaint$')
if [ -n "$box" ]; then
    eval "$(xdotool getwindowgeometry --shell "$box")"  # WIDTH, HEIGHT
    capture="$work/box.png"
    import -window "$box" "$capture" 2>/dev/null
    # Dismissed with Enter, as its OK button has the keyboard.
    xdotool windowfocus "$box" 2>/dev/null
    xdotool key --window "$box" Return
    wait_exit "$starter" 30
    if [ "$exit_code" -eq 0 ] && [ "$WIDTH" -gt 300 ] && [ "$HEIGHT" -lt 200 ] && [ ! -s "$work/start.out" ]; then
        pass "without the driver or a console: a message box of ${WIDTH}x${HEIGHT}, closed by Enter, exit code 0"
    else
        fail "the message box: ${WIDTH}x${HEIGHT}, exit code $exit_code, output $(cat "$work/start.out")"
    fi
else
    wait_exit "$starter" 30
    fail "without the driver or a console: no message box (exit code $exit_code, $(cat "$work/start.out"))"
fi

# --- The window.

(cd "$program_dir" && exec "$wine" ./keypaint.exe >"$work/keypaint.out" 2>"$work/keypaint.err") &
window=$(window_named '^keypaint — ')
if [ -z "$window" ]; then
    fail "no keypaint window: $(cat "$work/keypaint.err")"
    exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT
echo "the window is ${WIDTH}x${HEIGHT}"
# shows_picture FILE: the window shows that 640x480 picture, every pixel (captures afresh).
shows_picture() { window_shows "$window" "$1"; }

# The splash, as keypaint-replay draws it before any key.
(cd "$native" && ./keypaint-replay --screen "$work/splash.png" /dev/null >/dev/null 2>&1)
if wait_for 30 shows_picture "$work/splash.png"; then
    pass "the splash shows, pixel for pixel as keypaint-replay draws it"
else
    fail "no splash: $(compare -metric AE "$work/unscaled.ppm" "$work/splash.png" null: 2>&1) pixels differ"
fi

xdotool windowfocus "$window" 2>/dev/null
# The keys as xdotool types them, and as a key script says them.
typed=(space r Right Right Right Right F5 Down Down Down g Left Left Left Left Left plus
       Up Up Up Up b F4 Right Right Right Right Right Right)
script="Space r Right*4 F5 Down*3 g Left*5 + Up*4 b F4 Right*6"
xdotool key --delay 40 "${typed[@]}"
echo "$script" >"$work/keys.txt"
(cd "$native" && ./keypaint-replay --screen "$work/replayed.png" "$work/keys.txt" >/dev/null 2>&1) ||
    fail "keypaint-replay on the keys: $(cat "$work/keys.txt")"
if wait_for 30 shows_picture "$work/replayed.png"; then
    pass "typed keys draw what keypaint-replay draws from them"
else
    fail "the typed keys: $(compare -metric AE "$work/unscaled.ppm" "$work/replayed.png" null: 2>&1) pixels differ"
fi

# F12 saves in the Pictures known folder (here the prefix's home folder).
rm -f "$pictures"/keypaint-*.png
xdotool key F12
saved() { ls "$pictures"/keypaint-*.png >/dev/null 2>&1; }
if wait_for 30 saved; then
    sleep 0.5  # written whole before the title says so; the title is not read here
    png=$(ls "$pictures"/keypaint-*.png | head -n1)
    if [ "$(compare -metric AE "$png" "$work/replayed.png" null: 2>&1)" = 0 ]; then
        pass "F12's $(basename "$png") in Pictures is pixel for pixel keypaint-replay's picture"
    else
        fail "F12's picture differs from keypaint-replay's in $(compare -metric AE "$png" "$work/replayed.png" null: 2>&1) pixels"
    fi
else
    fail "F12 saved nothing in $pictures: $(xdotool getwindowname "$window")"
fi

rm -f "$pictures"/keypaint-*.png
exit $((failures > 0))
