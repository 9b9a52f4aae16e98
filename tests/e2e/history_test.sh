#!/usr/bin/env bash
# The window's history (F8), end to end: the real keypaint under its own X server (Xvfb), typed
# through XTEST (xdotool), captured with ImageMagick. F8 shows the drawing at its end with the
# moment in the title, Left steps back a run of keys (the picture above the history's line is
# keypaint-replay's of the keys up to there), ESC gives the picture back as it was and the
# program draws on as if F8 had never been pressed, and Enter draws from a moment: a new session
# whose journal holds the keys up to it after a line naming where they came from, on that
# moment's picture, with the first session kept as it was.
#
# Usage: history_test.sh BUILD_DIR [SCREENSHOT.png]: with SCREENSHOT, the history of the
# manual's drawing a few steps back is also saved there by F12 (docs/history.png). Exits 77
# (skipped) when a tool is missing.
set -u

build=$(cd "$1" && pwd)
screenshot=${2:-}
[ -n "$screenshot" ] && screenshot=$(cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot")

for tool in Xvfb xdotool import convert compare; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" && exit 77; }
done
work=$(mktemp -d)
failures=0
export XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" \
    SDL_AUDIODRIVER=dummy XDG_PICTURES_DIR="$work/saved"
sessions="$XDG_STATE_HOME/keypaint/sessions"

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"

start_xvfb

start() {  # start ARGS...: keypaint in the build folder, with its window; sets keypaint, window
    (cd "$build" && exec ./keypaint "$@" >"$work/keypaint.out" 2>"$work/keypaint.err") &
    keypaint=$!
    window=""
    if ! wait_for 30 found_window; then
        fail "no keypaint window with the keyboard: $(cat "$work/keypaint.err")"
        exit 1
    fi
}
found_window() {
    window=$(xdotool search --all --onlyvisible --pid "$keypaint" --classname '^keypaint' 2>/dev/null | head -n1)
    [ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ]
}
start
eval "$(xdotool getwindowgeometry --shell "$window")"
scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
[ "$scale" -lt 1 ] && scale=1
left=$(((WIDTH - 640 * scale) / 2))
top=$(((HEIGHT - 480 * scale) / 2))

capture="$work/capture.ppm"
capture_window() { timeout 60 import -window "$window" -depth 8 "ppm:$capture" 2>/dev/null; }
# looks_like FILE.ppm [ROWS]: the window shows that picture, pixel for pixel, in its first ROWS
# rows (all 480 unless given), captured afresh.
looks_like() {
    local rows=${2:-480}
    capture_window &&
        convert "$capture" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage \
            -sample '640x480!' -crop "640x$rows+0+0" +repage -depth 8 "ppm:$work/shown.ppm" 2>/dev/null &&
        convert "$1" -crop "640x$rows+0+0" +repage -depth 8 "ppm:$work/wanted.ppm" &&
        [ "$(compare -metric AE "$work/shown.ppm" "$work/wanted.ppm" null: 2>&1)" = "0" ]
}
replayed() {  # replayed FILE.ppm WORDS...: keypaint-replay's picture of those keys
    local file=$1
    shift
    (cd "$build" && echo "$*" | ./keypaint-replay --screen "$file" >/dev/null)
}
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
# The history's line along the bottom: blue, under the moment's picture.
history_line() { shows 0000AA 0 470 320 470 639 479; }

# --- F8 over a drawing, a step back, and ESC to the picture as it was.

wait_for 20 shows 55FF55 20 20 620 130 || fail "no splash"
drawn='Space r r Right Right Right Right Right Right Right Right Down Down Down Down b b Left Left Left Left Left Left'
# shellcheck disable=SC2086 # one key a word
xdotool key ${drawn//Space/space}
replayed "$work/drawn.ppm" "$drawn"
wait_for 20 looks_like "$work/drawn.ppm" || fail "the drawing is not keypaint-replay's"
state_title=$(xdotool getwindowname "$window")
xdotool key F8
if wait_for 20 history_line && wait_for 20 title_is "keypaint — History, key 23 of 23" &&
    looks_like "$work/drawn.ppm" 468; then
    pass "F8 shows the drawing at its end, with the moment in the title"
else
    fail "F8: the title is '$(xdotool getwindowname "$window")'"
fi
xdotool key Left
replayed "$work/back1.ppm" 'Space r r Right*8 Down*4 b b'
if wait_for 20 title_is "keypaint — History, key 17 of 23" && wait_for 20 looks_like "$work/back1.ppm" 468; then
    pass "Left steps back over the last run of keys"
else
    fail "one step back: the title is '$(xdotool getwindowname "$window")'"
fi
xdotool key Home
replayed "$work/start.ppm" ''
wait_for 20 title_is "keypaint — History, key 0 of 23" || fail "Home: the title is '$(xdotool getwindowname "$window")'"
xdotool key Escape
if wait_for 20 looks_like "$work/drawn.ppm" && wait_for 20 title_is "$state_title"; then
    pass "ESC gives the picture back as it was, and the title the program's state"
else
    fail "the picture after ESC is not the drawing"
fi
xdotool key Down Down
replayed "$work/drawn-on.ppm" "$drawn Down Down"
if wait_for 20 looks_like "$work/drawn-on.ppm" && ! grep -q F8 "$sessions"/*.keys; then
    pass "the program draws on as if F8 had never been pressed, and its journal holds no F8"
else
    fail "the picture drawn on after the history is not keypaint-replay's"
fi

# --- Enter draws from a moment: a new session, the first one kept.

first=$(ls "$sessions")
sleep 1.5  # the journal is on the disk a second after its last key
cp "$sessions/$first" "$work/first.keys"
xdotool key F8 Left Left Left Return
replayed "$work/moment.ppm" 'Space r r Right*8 Down*4'
new_session() { [ "$(ls "$sessions" | wc -l)" -eq 2 ]; }
if wait_for 20 new_session && wait_for 30 looks_like "$work/moment.ppm" && ! history_line; then
    pass "Enter draws from the moment: a new session on its picture"
else
    fail "no new session on the moment's picture: $(ls "$sessions")"
fi
drawn_from=$(ls "$sessions" | grep -vxF "$first")
if [ -n "$drawn_from" ] && grep -qxF "# drawn from $first at key 15 of 25" "$sessions/$drawn_from" &&
    [ "$(grep -v '^#' "$sessions/$drawn_from" | tr -s ' \n' ' ' | sed 's/ $//')" = "Space r r Right Right Right Right Right Right Right Right Down Down Down Down" ]; then
    pass "its journal names where it came from and holds the keys up to the moment"
else
    fail "the new journal: $(cat "$sessions/$drawn_from" 2>&1)"
fi
if cmp -s "$sessions/$first" "$work/first.keys"; then
    pass "the session drawn from is kept as it was"
else
    fail "the first session changed: $(cat "$sessions/$first")"
fi
xdotool key Up
if wait_for 20 bash -c 'grep -v "^#" "$1" | grep -q "Up"' - "$sessions/$drawn_from" &&
    cmp -s "$sessions/$first" "$work/first.keys"; then
    pass "what is drawn next goes into the new session's journal alone"
else
    fail "the key after drawing from a moment went elsewhere"
fi
xdotool key Escape y
wait_exit "$keypaint" 30
[ "$exit_code" -eq 0 ] || fail "keypaint ended with $exit_code after ESC Y"

# --- The manual's picture: its drawing, a few steps back.

if [ -n "$screenshot" ]; then
    cp "$(dirname "$0")/../../docs/drawing.keys" "$work/drawing.keys"
    start --resume "$work/drawing.keys"
    sleep 1
    xdotool key F8 Left Left Left Left Left Left
    wait_for 20 title_is "keypaint — History, key 252 of 289" ||
        fail "six steps back in the drawing: the title is '$(xdotool getwindowname "$window")'"
    keep_screenshot "$screenshot" "the history"
    kill "$keypaint"
    wait_exit "$keypaint" 30
fi

[ "$failures" -eq 0 ] || exit 1
