#!/usr/bin/env bash
# What the keypaint window costs, measured under its own Xvfb: the CPU of keypaint (and of the
# X server, which does the drawing SDL sends it) on the splash screen, waiting for a key, with
# the help window open (its stars blink every 10 ms), and with an arrow key held down at width
# 300; and how long a key takes to reach the window's pixels. It prints a table to copy into
# the README. A measurement, not a test: nothing here passes or fails.
#
# Usage: scripts/measure-window.sh [BUILD_DIR] [DISPLAY_NUMBER] [SECONDS]
#        (defaults: build, 93, 10; the build needs keypaint and keypaint-window-latency)
set -u
build=$(cd "${1:-build}" && pwd)
display=":${2:-93}"
seconds=${3:-10}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "measure-window: $tool is not installed"; exit 1; }
done
[ -x "$build/keypaint-window-latency" ] || { echo "measure-window: no $build/keypaint-window-latency"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
export DISPLAY=$display
until xdotool getmouselocation >/dev/null 2>&1; do sleep 0.1; done

(cd "$build" && exec env SDL_AUDIODRIVER=dummy XDG_STATE_HOME="$work/state" \
    XDG_PICTURES_DIR="$work/pictures" ./keypaint >/dev/null 2>"$work/keypaint.err") &
keypaint=$!
pids+=("$keypaint")
window=""
until [ -n "$window" ]; do
    sleep 0.1
    window=$(xdotool search --all --onlyvisible --pid "$keypaint" --classname '^keypaint' 2>/dev/null | head -n1)
done
xdotool windowfocus "$window"
sleep 1

hz=$(getconf CLK_TCK)
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# measure NAME: the CPU both processes use over the next $seconds seconds, as % of one core.
measure() {
    local k0 x0 k1 x1
    k0=$(ticks "$keypaint") x0=$(ticks "$xvfb")
    sleep "$seconds"
    k1=$(ticks "$keypaint") x1=$(ticks "$xvfb")
    awk -v name="$1" -v k=$((k1 - k0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$seconds" \
        'BEGIN { printf "| %s | %.1f %% | %.1f %% |\n", name, k * 100 / (hz * s), x * 100 / (hz * s) }'
}

echo "Under Xvfb $display (1280x1024, the window 1280x960), $seconds s each, $(nproc) cores:"
echo
echo "| state | keypaint | Xvfb |"
echo "|---|---|---|"
measure "the splash screen (polls for a key every 1 ms)"
xdotool key space
sleep 1
measure "waiting for a key"
xdotool key F1
sleep 1
measure "the help window open (stars every 10 ms)"
xdotool key space
sleep 0.5
# Width 300: F5 298 times (function keys are never thrown away), the cursor back in the middle.
xdotool key --delay 2 $(for _ in $(seq 298); do printf 'F5 '; done)
xdotool key BackSpace
sleep 0.5
xdotool keydown Right
sleep 1  # past the key repeat's delay: from here on 25 keys a second
measure "Right held at width 300 (25 repeats a second)"
xdotool keyup Right
sleep 0.5
echo
# The cursor is in the middle, (319, 239): window rows 460-499 hold it and the band's end.
echo "Key to pixels (from the key sent to the first changed pixel in rows 460-499):"
xdotool key BackSpace
sleep 0.3
printf '  width 300, Right: '
"$build/keypaint-window-latency" "$window" Right 30 460 40
xdotool key --delay 2 $(for _ in $(seq 298); do printf 'shift+F5 '; done)
xdotool key Delete BackSpace
sleep 0.5
printf '  width 2, Right:   '
"$build/keypaint-window-latency" "$window" Right 30 460 40
echo
echo "$(xdotool getwindowname "$window")"
xdotool key Escape y
wait "$keypaint" 2>/dev/null
