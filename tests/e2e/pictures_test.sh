#!/usr/bin/env bash
# The window's Pictures screen, end to end: the real keypaint under its own X server (Xvfb),
# typed through XTEST (xdotool), captured with ImageMagick. Three kept sessions and the one
# being drawn: F3 shows them, ESC gives the picture back as it was, the cursor keys and Enter
# open one (its pixels are keypaint-replay's picture of its journal), Delete then N keeps a
# session, Delete then Y moves it into the desktop's trash with a .trashinfo naming its path
# (and put back from there, it opens again), and --pictures shows the screen from the command line, ESC starting a new picture.
# And a picture's own keys: F12's PNG holds them, --resume PICTURE.png opens it as a new kept
# session that goes on, and a PNG without keys, or whose keys do not give its pixels, opens
# nothing and says why. (A drop on the window is SDL's event; the SDL device's test sends it.)
#
# Usage: pictures_test.sh BUILD_DIR [SCREENSHOT.png]: with SCREENSHOT, the first Pictures screen
# is also saved there by F12, as keypaint saves a picture (docs/pictures.png). Exits 77 (skipped) when a tool is
# missing.
set -u

build=$(cd "$1" && pwd)
screenshot=${2:-}
[ -n "$screenshot" ] && screenshot=$(cd "$(dirname "$screenshot")" && pwd)/$(basename "$screenshot")
docs=$(cd "$(dirname "$0")/../../docs" && pwd)

for tool in Xvfb xdotool import convert compare; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
export XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export SDL_AUDIODRIVER=dummy XDG_PICTURES_DIR="$work/saved"
sessions="$XDG_STATE_HOME/keypaint/sessions"
trash="$XDG_DATA_HOME/Trash"
failures=0

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"

# --- Three kept sessions: the README's drawing, it with the help window open, and one more.

mkdir -p "$sessions" && chmod 700 "$XDG_STATE_HOME/keypaint" "$sessions"
keep() {  # keep NAME STARTED SCRIPT...: a journal as keypaint writes one
    { echo "# keypaint session started $2"; shift 2; cat "$@"; } >"$sessions/$name"
    chmod 600 "$sessions/$name"
}
name=2026-12-24-101500.keys keep x "2026-12-24 10:15:00" "$docs/drawing.keys"
drawing="$sessions/2026-12-24-101500.keys"
name=2026-12-24-183000.keys keep x "2026-12-24 18:30:00" "$docs/drawing.keys" "$docs/help.keys"
echo 'Space b b F5*6 Down*60 Right*80 F2 F2 F2' >"$work/blue.keys"
name=2026-12-25-090000.keys keep x "2026-12-25 09:00:00" "$work/blue.keys"
blue="$sessions/2026-12-25-090000.keys"
(cd "$build" && ./keypaint-replay --screen "$work/drawing.ppm" "$drawing" >/dev/null) ||
    fail "keypaint-replay could not draw the journal"

# --- --pictures with no display: why, once, and the program's own failure message.

out=$(cd "$build" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 ./keypaint --pictures 2>"$work/err")
code=$?
why="keypaint: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
if [ "$code" -eq 0 ] && [ "$(head -n1 "$work/err")" = "$why" ] && [ "$(grep -cxF "$why" "$work/err")" -eq 1 ] &&
    [ "$(echo "$out" | head -n1)" = "Program terminated!  Either the driver is not in this" ]; then
    pass "--pictures with no display says why once, as keypaint alone does"
else
    fail "--pictures with no display: exit code $code, output: $out, standard error: $(cat "$work/err")"
fi

# --- Our own X server.

start_xvfb

window_of() {
    local pid=$1 id=""
    local until=$((SECONDS + 30))
    while [ -z "$id" ] && [ "$SECONDS" -lt "$until" ] && kill -0 "$pid" 2>/dev/null; do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --classname '^keypaint' 2>/dev/null | head -n1)
        [ -z "$id" ] && sleep 0.1
    done
    echo "$id"
}
give_focus() {
    xdotool windowfocus "$1" 2>/dev/null
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}

capture="$work/capture.ppm"
capture_window() {
    [ -n "$window" ] && timeout 60 import -window "$window" -depth 8 "ppm:$capture" 2>/dev/null
}
# The picture as shown, 640x480, from the capture (the window is scaled by a whole factor).
shown_picture() {  # shown_picture FILE
    convert "$capture" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage \
        -sample '640x480!' -depth 8 "ppm:$1" 2>/dev/null
}
# shows_picture FILE.ppm: the window shows that picture, pixel for pixel (captures afresh).
shows_picture() {
    capture_window && shown_picture "$work/shown.ppm" &&
        [ "$(compare -metric AE "$work/shown.ppm" "$1" null: 2>&1)" = "0" ]
}
# The Pictures screen: its title's white and the light cyan frame around the chosen cell (the
# first one unless given).
pictures_shown() {
    local x=$((${1:-0} * 160 + 12))
    shows 55FFFF $x 28 $((x + 134)) 28 $x 131 && [ "$(colour_at 20 12)" = FFFFFF ]
}
# Every cell of the first row shows a small picture, none the grey placeholder.
no_placeholders() {
    capture_window || return 1
    local cell
    for cell in 0 1 2 3; do
        [ "$(colour_at $((cell * 160 + 26)) 122)" != 555555 ] || return 1
    done
}
# The Y/N box in the dialog look: white inside, its bevel light grey at the top.
question_shown() { shows FFFFFF 160 335 480 335 && [ "$(colour_at 320 291)" = AAAAAA ]; }

start() {  # start ARGS...: keypaint in the build folder; sets keypaint, window, scale, left, top
    # fsize: a file size limit in KiB, as a full disk gives (a write past it falls short).
    (cd "$build" && if [ -n "${fsize:-}" ]; then trap '' XFSZ && ulimit -S -f "$fsize"; fi &&
        exec ./keypaint "$@" >"$work/keypaint.out" 2>>"$work/keypaint.err") &
    keypaint=$!
    window=$(window_of "$keypaint")
    if [ -z "$window" ]; then
        fail "no keypaint window: $(cat "$work/keypaint.err")"
        exit 1
    fi
    wait_for 20 give_focus "$window" || fail "the window does not get the keyboard"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
    [ "$scale" -lt 1 ] && scale=1
    left=$(((WIDTH - 640 * scale) / 2))
    top=$(((HEIGHT - 480 * scale) / 2))
}

# --- F3 over a picture being drawn, and ESC back to it as it was.

start
wait_for 20 shows 55FF55 20 20 620 130 || fail "no splash"
xdotool key space r r Right Right Right Right Right Right Right Right
wait_for 20 shows AA0000 322 200 || fail "no red stroke"
sleep 0.3
capture_window && shown_picture "$work/before.ppm"
xdotool key F3
if wait_for 20 pictures_shown; then
    pass "F3 shows the Pictures screen"
else
    fail "no Pictures screen after F3"
fi
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
wait_for 20 title_is "keypaint — Pictures" || fail "the title is '$(xdotool getwindowname "$window")'"
# Four sessions: the one being drawn first, with its red stroke in its small picture.
if wait_for 20 shows AA0000 80 72 && wait_for 30 no_placeholders; then
    pass "the session being drawn is first, and the kept ones follow with their pictures"
else
    fail "the small pictures are not as drawn"
fi
# F12 saves the Pictures screen as it saves a picture: the program's own PNG of it.
if [ -n "$screenshot" ]; then
    keep_screenshot "$screenshot" "the Pictures screen"
fi
xdotool key Escape
if wait_for 20 shows_picture "$work/before.ppm" &&
    wait_for 20 title_is "keypaint — red · width 2 · solid · step 1 · pen down"; then
    pass "ESC gives the picture back as it was, and the title its state"
else
    fail "the picture after ESC is not the one before F3"
fi
xdotool key Down Down Down Down
(cd "$build" && echo 'Space r r Right*8 Down*4' | ./keypaint-replay --screen "$work/drawn-on.ppm" >/dev/null)
if wait_for 20 shows_picture "$work/drawn-on.ppm"; then
    pass "the program draws on after it as if F3 had never been pressed"
else
    fail "the picture drawn on after the Pictures screen is not keypaint-replay's"
fi

# --- An undo typed while the program is busy, just before F3: taken first, then the screen.

current="$sessions/$(ls -t "$sessions" | head -n1)"
kill -STOP "$keypaint"
xdotool key alt+BackSpace F3
kill -CONT "$keypaint"
(cd "$build" && echo 'Space r r Right*8 Down*4 Alt-Backspace' | ./keypaint-replay --screen "$work/undone.ppm" >/dev/null)
if wait_for 20 pictures_shown && grep -q 'Alt-Backspace' "$current"; then
    pass "an undo typed just before F3 is done and journalled, then the Pictures screen shows"
else
    fail "the undo before F3: Pictures screen $(pictures_shown && echo shown || echo not shown), journal: $(tail -c 200 "$current")"
fi
xdotool key Escape
if wait_for 20 shows_picture "$work/undone.ppm"; then
    pass "ESC gives back the picture with that undo done"
else
    fail "the picture after the undo before F3 is not keypaint-replay's"
fi
journal_before=$(ls "$sessions" | wc -l)

# --- The cursor keys and Enter open a kept session, as --resume does.

xdotool key F3
wait_for 20 pictures_shown || fail "no Pictures screen after the second F3"
xdotool key Right Right Right Return
if wait_for 30 shows_picture "$work/drawing.ppm"; then
    pass "Enter opens the chosen session on keypaint-replay's picture of its journal"
else
    fail "the session opened does not show its journal's picture"
fi
capture_window && shown_picture "$work/opened.ppm"
[ "$(ls "$sessions" | wc -l)" -eq "$journal_before" ] || fail "opening a session changed the kept ones"

# --- Delete asks; N keeps the session, Y moves it into the trash.

xdotool key F3
wait_for 20 pictures_shown || fail "no Pictures screen after F3 in the opened session"
# Now: the drawing (being drawn), the new session, the blue one, the help window's.
xdotool key Right Right Delete
if wait_for 20 question_shown; then
    pass "Delete asks in the dialog's look"
else
    fail "no question after Delete"
fi
xdotool key n
if wait_for 20 pictures_shown 2 && [ -f "$blue" ] && [ ! -e "$trash/files" -o -z "$(ls -A "$trash/files" 2>/dev/null)" ]; then
    pass "Delete then N keeps the session"
else
    fail "Delete then N did not keep the session"
fi
xdotool key Delete
wait_for 20 question_shown || fail "no question after the second Delete"
xdotool key y
info="$trash/info/2026-12-25-090000.keys.trashinfo"
if wait_for 20 test -f "$trash/files/2026-12-25-090000.keys" && [ ! -e "$blue" ] &&
    grep -qxF "Path=$blue" "$info" && grep -qE '^DeletionDate=[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}$' "$info"; then
    pass "Delete then Y moves the session into the trash, with a .trashinfo naming its path"
else
    fail "the session is not in the trash as it should be: $(ls -R "$trash" 2>&1) $(cat "$info" 2>&1)"
fi
xdotool key Escape
if wait_for 20 shows_picture "$work/opened.ppm"; then
    pass "ESC goes back to the opened session's picture as it was"
else
    fail "the picture after ESC is not the opened session's"
fi
# Put back from the trash as a file manager does (its cache went with the delete): it is
# listed again, and opens replayed.
mv "$trash/files/2026-12-25-090000.keys" "$blue" && rm -f "$info"
(cd "$build" && ./keypaint-replay --screen "$work/blue.ppm" "$blue" >/dev/null)
xdotool key F3
wait_for 20 pictures_shown || fail "no Pictures screen after the session came back"
xdotool key Right Right Return
if wait_for 30 shows_picture "$work/blue.ppm"; then
    pass "a session put back from the trash is listed again and opens on its picture"
else
    fail "the session put back from the trash does not open on its picture"
fi
xdotool key Escape y
wait_exit "$keypaint" 30
[ "$exit_code" -eq 0 ] || fail "keypaint ended with $exit_code after ESC Y"

# --- A session whose journal holds keys the disk would not take stays open until it takes them.

if command -v prlimit >/dev/null; then
    fsize=1 start
    unset fsize
    wait_for 20 shows 55FF55 20 20 620 130 || fail "no splash with a small file size limit"
    rights=$(printf 'Right %.0s' $(seq 300))
    # shellcheck disable=SC2086 # one key a word
    xdotool key space r r $rights
    title_has() { case "$(xdotool getwindowname "$window" 2>/dev/null)" in *"$1"*) true ;; *) false ;; esac; }
    wait_for 20 title_has "cannot write the journal" || fail "the title does not say the journal is full"
    xdotool key F3
    wait_for 20 pictures_shown || fail "no Pictures screen over a full journal"
    xdotool key Right Return
    sleep 2
    if pictures_shown 1; then
        pass "Enter over a journal the disk would not take keeps the session and the list"
    else
        fail "a session whose keys were held was ended for another"
    fi
    limited=$(ls -t "$sessions" | head -n1)
    prlimit --pid "$keypaint" --fsize=unlimited:
    sleep 2  # the held keys are tried again once a second while the screen waits
    xdotool key Return
    pictures_gone() { ! pictures_shown 1; }
    if wait_for 20 pictures_gone &&
        [ "$(grep -o 'Right' "$sessions/$limited" | wc -l)" -eq 300 ]; then
        pass "once the disk takes the keys, Enter opens the other session and the first kept every key"
    else
        fail "after room came back: $(grep -o 'Right' "$sessions/$limited" | wc -l) of 300 keys in $limited"
    fi
    kill "$keypaint"
    wait_exit "$keypaint" 30
fi

# --- A start-up session left at its splash key is not kept once another is opened, and
# --resume opens the picture last drawn on, not the one started last.

start
wait_for 20 shows 55FF55 20 20 620 130 || fail "no splash for the start-up session"
kept_before=$(ls "$sessions" | wc -l)
xdotool key space
stub_made() { [ "$(ls "$sessions" | wc -l)" -gt "$kept_before" ]; }
wait_for 20 stub_made || fail "the splash key started no journal"
stub="$sessions/$(ls -t "$sessions" | head -n1)"
xdotool key F3
wait_for 20 pictures_shown || fail "no Pictures screen over the start-up session"
xdotool key Right Right Return  # the second newest of the others
stub_gone() { [ ! -e "$stub" ]; }
if wait_for 30 stub_gone && [ "$(ls "$sessions" | wc -l)" -eq "$kept_before" ]; then
    pass "the start-up session with only its splash key is not kept once another opens"
else
    fail "the start-up session $stub is still kept: $(ls "$sessions")"
fi
sleep 0.5
xdotool key Down Down Down Down
sleep 1
drawn="$sessions/$(ls -t "$sessions" | head -n1)"
xdotool key Escape y
wait_exit "$keypaint" 30
start --resume
(cd "$build" && ./keypaint-replay --screen "$work/drawn.ppm" "$drawn" >/dev/null)
if wait_for 30 shows_picture "$work/drawn.ppm"; then
    pass "--resume opens the picture last drawn on"
else
    fail "--resume does not show $drawn, the picture last drawn on"
fi
xdotool key Escape y
wait_exit "$keypaint" 30

# --- keypaint --pictures: the screen first, the title says so; F3 there is ESC, and starts a
# new picture.

start --pictures
if wait_for 20 pictures_shown && wait_for 20 title_is "keypaint — Pictures"; then
    pass "--pictures shows the Pictures screen first, and the title says so"
else
    fail "no Pictures screen from --pictures, or the title is '$(xdotool getwindowname "$window")'"
fi
xdotool key F3
if wait_for 20 shows 55FF55 20 20 620 130; then
    pass "F3 on the screen of --pictures goes back as ESC does, to a new picture at the splash"
else
    fail "no splash after F3 on the screen of --pictures"
fi
kill "$keypaint"
wait_exit "$keypaint" 30

replayed() {  # replayed OUT.ppm FILE...: keypaint-replay's picture of the scripts or PNGs
    local out=$1
    shift
    (cd "$build" && ./keypaint-replay --screen "$out" "$@" >/dev/null 2>>"$work/replay.err")
}
quit() {
    xdotool key Escape y
    wait_exit "$keypaint" 20
}

# --- A picture's own keys: F12's PNG holds them, keypaint-replay and --resume PICTURE.png read
# them, and a PNG without them or whose keys do not give its pixels opens nothing.

export XDG_PICTURES_DIR="$work/with-keys"
before=$(ls "$sessions"/*.keys | wc -l)
start
wait_for 20 shows 55FF55 20 20 620 130
xdotool key space r r F5 F5 F5 Right Right Right Right Right Right Right Right Right Right Down Down Down Down Down
sleep 0.5
xdotool key F12
wait_for 20 bash -c 'ls "$1"/keypaint-*.png' - "$XDG_PICTURES_DIR" >/dev/null 2>&1 || fail "F12 saved nothing"
saved=$(ls "$XDG_PICTURES_DIR"/keypaint-*.png | head -n1)
quit
journal=$(ls -t "$sessions"/*.keys | head -n1)
replayed "$work/journal.ppm" "$journal"
if replayed "$work/png.ppm" "$saved" && [ "$(compare -metric AE "$work/png.ppm" "$work/journal.ppm" null: 2>&1)" = 0 ] &&
    convert "$saved" -depth 8 "ppm:$work/saved.ppm" &&
    [ "$(compare -metric AE "$work/saved.ppm" "$work/journal.ppm" null: 2>&1)" = 0 ]; then
    pass "F12's PNG holds the keys: keypaint-replay draws its pixels from it, as from the journal"
else
    fail "F12's PNG and its keys: $(cat "$work/replay.err")"
fi

# --- --resume PICTURE.png: a new kept session on the picture, which goes on.

start --resume "$saved"
if wait_for 20 shows_picture "$work/saved.ppm"; then
    pass "--resume PICTURE.png opens on the picture"
else
    fail "--resume PICTURE.png shows another picture: $(cat "$work/keypaint.err")"
fi
xdotool key g g Left Left Left Left alt+BackSpace alt+BackSpace
sleep 0.5
quit
count=$(ls "$sessions"/*.keys | wc -l)
newest=$(ls -t "$sessions"/*.keys | head -n1)
echo 'g g Left*4 Alt-Backspace*2' >"$work/more.keys"
replayed "$work/more.ppm" "$saved" "$work/more.keys"
replayed "$work/newest.ppm" "$newest"
if [ "$count" = $((before + 2)) ] && [ "$newest" != "$journal" ] &&
    [ "$(compare -metric AE "$work/newest.ppm" "$work/more.ppm" null: 2>&1)" = 0 ] &&
    cmp -s "$saved" "$(ls "$XDG_PICTURES_DIR"/keypaint-*.png | head -n1)"; then
    pass "the picture's session is a new journal that went on drawing and undoing; the PNG is untouched"
else
    fail "the picture's session: $count journals, $(cat "$newest")"
fi

# --- PNGs that open nothing.

convert "$saved" -strip "$work/plain.png"
out=$(cd "$build" && timeout 30 ./keypaint --resume "$work/plain.png" 2>&1)
code=$?
if [ "$code" = 2 ] && [[ "$out" == "keypaint: '$work/plain.png' holds no drawing to go on with"* ]]; then
    pass "a PNG without keys says it holds no drawing to go on with"
else
    fail "a PNG without keys: exit $code, $out"
fi
# One pixel changed, and the keys' chunk put back in (ImageMagick leaves it out).
convert "$saved" -fill white -draw 'point 5,400' "$work/touched.png"
python3 - "$saved" "$work/touched.png" <<'PY'
import struct, sys
def chunks(d):
    i = 8
    while i < len(d):
        n, = struct.unpack('>I', d[i:i + 4])
        yield d[i + 4:i + 8], d[i:i + 12 + n]
        i += 12 + n
keys = [c for t, c in chunks(open(sys.argv[1], 'rb').read()) if t == b'zTXt']
touched = open(sys.argv[2], 'rb').read()
out = touched[:8]
for t, c in chunks(touched):
    out += (b''.join(keys) if t == b'IDAT' and keys else b'') + c
    if t == b'IDAT': keys = []
open(sys.argv[2], 'wb').write(out)
PY
out=$(cd "$build" && timeout 30 ./keypaint --resume "$work/touched.png" 2>&1)
code=$?
if [ "$code" = 2 ] && [[ "$out" == *"do not give its picture"* ]] && [ "$(ls "$sessions"/*.keys | wc -l)" = $((before + 2)) ]; then
    pass "a PNG whose keys do not give its pixels opens nothing: $out"
else
    fail "a touched PNG: exit $code, $out"
fi

[ "$failures" -eq 0 ] || exit 1
