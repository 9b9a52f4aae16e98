#!/usr/bin/env bash
# The end-to-end test of the real keypaint window: it starts its own X server (Xvfb), runs
# ./keypaint in the build folder, types through XTEST as a keyboard does (xdotool), captures the
# window (ImageMagick's import) and checks pixels of the picture as a person would see them.
# A small key probe (a bare keypaint window that prints the bytes it reads) checks the keys.
#
# The window's close button is pressed by a small X client (CLOSE_WINDOW), as a window manager
# would send it; MAP_KEYS puts characters the layout lacks on keys of their own.
#
# Every step waits for what it needs (a title, a pixel, a file, an exit) rather than for a fixed
# time, with deadlines meant for a slow sanitizer build on a busy machine: idle, nothing waits
# longer than the program takes.
#
# Usage: window_test.sh BUILD_DIR KEY_PROBE CLOSE_WINDOW MAP_KEYS RESUME_PROBE. Exits 77 (skipped) when a
# tool is missing.
set -u

build=$(cd "$1" && pwd)
probe=$2
closer=$3
map_keys=$4
resume_probe=$5

for tool in Xvfb xdotool import convert identify setxkbmap od awk; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
export XDG_STATE_HOME="$work/state"  # every keypaint here keeps its session journal in here
export XDG_CACHE_HOME="$work/cache"  # and its undo history in here
failures=0
xvfb_pid=""

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"

# --- Without a display: the two lines, exit code 0, and nothing else on standard output.

expected_failure=$'Program terminated!  Either the driver is not in this\ndirectory, or you don\'t have a vga monitor.'
# Standard error says which display was tried, in its first line (a sanitizer build adds its own).
for display in unset ":99999"; do
    if [ "$display" = unset ]; then
        out=$(cd "$build" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 ./keypaint 2>"$work/err")
        why="keypaint: no display: neither DISPLAY nor WAYLAND_DISPLAY is set"
    else
        out=$(cd "$build" && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" timeout 30 ./keypaint 2>"$work/err")
        why="keypaint: no display: the X server DISPLAY=:99999 cannot be reached"
    fi
    code=$?
    if [ "$code" -eq 0 ] && [ "$out" = "$expected_failure" ] && [ "$(head -n1 "$work/err")" = "$why" ]; then
        pass "no display ($display): the failure message, exit code 0, and why on standard error"
    else
        fail "no display ($display): exit code $code, output: $out, standard error: $(cat "$work/err")"
    fi
done

# --- Our own X server, on a display number it picks itself.

start_xvfb
setxkbmap -layout us

# The window of a program, once it is shown (empty if it is not within 30 s, or the program
# ended).
window_of() {
    local pid=$1 id=""
    local until=$((SECONDS + 30))
    while [ -z "$id" ] && [ "$SECONDS" -lt "$until" ] && kill -0 "$pid" 2>/dev/null; do
        id=$(xdotool search --all --onlyvisible --pid "$pid" --classname '^keypaint' 2>/dev/null | head -n1)
        [ -z "$id" ] && sleep 0.1
    done
    echo "$id"
}

# focus WINDOW: gives the window the keyboard until the X server says it has it (again and
# again: a window manager that has just taken the window in may give the keyboard elsewhere).
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
give_focus() {
    xdotool windowfocus "$1" 2>/dev/null
    has_focus "$1"
}
focus() {
    [ -n "$1" ] || return 1
    wait_for 20 give_focus "$1"
}

# --- The program itself.

capture="$work/capture.ppm"
(cd "$build" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/speaker.raw" \
    XDG_PICTURES_DIR="$work/pictures" ./keypaint >"$work/keypaint.out" 2>"$work/keypaint.err") &
keypaint=$!
window=$(window_of "$keypaint")
if [ -z "$window" ]; then
    fail "no keypaint window: $(cat "$work/keypaint.err")"
    exit 1
fi
focus "$window" || fail "the window does not get the keyboard"

eval "$(xdotool getwindowgeometry --shell "$window")"  # WIDTH, HEIGHT
scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
if [ "$WIDTH" -eq $((640 * scale)) ] && [ "$HEIGHT" -eq $((480 * scale)) ] && [ "$scale" -ge 2 ]; then
    pass "the window is 640x480 scaled by $scale"
else
    fail "window of ${WIDTH}x${HEIGHT} on a 1280x1024 screen"
    [ "$scale" -lt 1 ] && scale=1
fi
left=$(((WIDTH - 640 * scale) / 2))
top=$(((HEIGHT - 480 * scale) / 2))

# (import with no window would wait for a click on one.)
capture_window() {
    [ -n "$window" ] && timeout 60 import -window "$window" -depth 8 "ppm:$capture" 2>/dev/null
}

# count_colour RRGGBB X1 Y1 X2 Y2: picture pixels of that colour in the rectangle (corners
# included), sampled at the middle of each scaled pixel.
count_colour() {
    local w=$(($4 - $2 + 1)) h=$(($5 - $3 + 1))
    convert "$capture" -crop "$((w * scale))x$((h * scale))+$((left + $2 * scale))+$((top + $3 * scale))" \
        +repage -sample "${w}x${h}!" txt:- 2>/dev/null | grep -ci "#$1"
}

# at_least N RRGGBB X1 Y1 X2 Y2: that many pixels of the colour in the rectangle (captures afresh).
at_least() {
    capture_window || return 1
    [ "$(count_colour "$2" "$3" "$4" "$5" "$6")" -ge "$1" ]
}

# The splash: the light green band across the top, then the prompt in its light cyan box.
if wait_for 20 shows 55FF55 20 20 620 130 320 8; then
    pass "the splash's green band shows"
else
    fail "no splash band"
fi
if wait_for 20 at_least 500 55FFFF 100 250 530 300; then
    pass "the splash's prompt shows"
else
    fail "no splash prompt"
fi

# The beep the splash gives at one second: about 20 ms of an 800 Hz square wave at 48 kHz.
beep_heard() {
    [ -s "$work/speaker.raw" ] || return 1
    od -An -v -td2 -w2 "$work/speaker.raw" | awk '
        { s = $1 + 0; if (s != 0) { n++; sign = s > 0; if (n > 1 && sign != last) flips++; last = sign } }
        END { if (n == 0) exit 1
              run = n / (flips + 1)  # samples between sign changes: 48000 / 1600 = 30 at 800 Hz
              printf "beep: %d samples (%.1f ms), %d half-waves of %.1f samples\n", n, n / 48, flips + 1, run
              exit !(n >= 800 && n <= 1800 && run >= 27 && run <= 33) }'
}
if wait_for 20 beep_heard >"$work/beep.txt"; then
    pass "$(tail -n1 "$work/beep.txt")"
else
    fail "no 20 ms beep of 800 Hz: $(beep_heard)"
fi

# A key ends the splash: the yellow help panel, and the prompt gone.
xdotool key space
if wait_for 20 shows FFFF55 7 3 595 147 635 147 && [ "$(count_colour 55FFFF 100 250 530 300)" -eq 0 ]; then
    pass "a key ends the splash and the help panel shows"
else
    fail "no help panel after a key"
fi

# A colour key: the first r is thrown away by the end-of-pass read, the second picks red; ten
# steps right draw a red band from the cursor's start (319, 200).
xdotool key r r Right Right Right Right Right Right Right Right Right Right
# (x 327 on is under the cursor, whose XOR changes the colour there.)
if wait_for 20 at_least 24 AA0000 319 199 326 201; then
    pass "r r and Right draw a red stroke from the centre"
else
    fail "no red stroke: $(count_colour AA0000 319 199 326 201) red pixels"
fi

# The title tells the state, a moment after it changes.
title_is() { [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]; }
if wait_for 20 title_is "keypaint — red · width 2 · solid · step 1 · pen down"; then
    pass "the title tells the colour, width, style, step and pen"
else
    fail "title: $(xdotool getwindowname "$window")"
fi
xdotool key F5 F5 F4 F7
if wait_for 20 title_is "keypaint — red · width 4 · dotted · step 3 · pen up"; then
    pass "the title follows F5, F4 and F7"
else
    fail "title after F5 F5 F4 F7: $(xdotool getwindowname "$window")"
fi
xdotool key F7 Shift+F4 Shift+F5 Shift+F5 Alt+minus
wait_for 20 title_is "keypaint — red · width 2 · solid · step 1 · pen down" ||
    fail "title after putting the pen back: $(xdotool getwindowname "$window")"

# Ctrl-C in the terminal does not end the program. The key after it is answered only once the
# program ran after the signal, which it could not have if the signal ended it.
kill -INT "$keypaint"
xdotool key F5
if wait_for 20 title_is "keypaint — red · width 3 · solid · step 1 · pen down" &&
    kill -0 "$keypaint" 2>/dev/null; then
    pass "SIGINT does not end the program"
else
    fail "SIGINT ended the program"
fi
xdotool key shift+F5
wait_for 20 title_is "keypaint — red · width 2 · solid · step 1 · pen down" ||
    fail "title after Shift-F5: $(xdotool getwindowname "$window")"

# Ctrl-Break reads as 3, which picks light cyan like Ctrl-C (the first one is thrown away);
# the band down is checked above the cursor, which is light cyan itself.
xdotool key ctrl+Pause ctrl+Pause Down Down Down Down Down Down Down Down Down Down Down Down
if wait_for 20 at_least 18 55FFFF 328 203 330 208; then
    pass "Ctrl-Break picks light cyan"
else
    fail "no light cyan stroke after Ctrl-Break"
fi

# Alt-Backspace takes the run of Down back, and Shift-Alt-Backspace puts it back: keys the
# program itself never reads.
# none_of RRGGBB X1 Y1 X2 Y2: no pixel of the colour in the rectangle (captures afresh).
none_of() { capture_window && [ "$(count_colour "$@")" -eq 0 ]; }
xdotool key alt+BackSpace
if wait_for 20 none_of 55FFFF 328 203 330 208; then
    pass "Alt-Backspace takes back the last run of keys"
else
    fail "the light cyan band is still there after Alt-Backspace: $(count_colour 55FFFF 328 203 330 208) pixels"
fi
xdotool key shift+alt+BackSpace
if wait_for 20 at_least 18 55FFFF 328 203 330 208; then
    pass "Shift-Alt-Backspace puts it back"
else
    fail "no light cyan band after Shift-Alt-Backspace"
fi

# Print Screen saves the picture as shown, and the program's keys never see it.
xdotool key Print
picture_saved() { ls "$work"/pictures/keypaint-*.png >/dev/null 2>&1; }
if wait_for 20 picture_saved; then
    saved=$(ls "$work"/pictures/keypaint-*.png | head -n1)
    size=$(identify -format '%wx%h' "$saved" 2>/dev/null)
    red=$(convert "$saved" -format '%[hex:p{322,200}]' info: 2>/dev/null)
    cyan=$(convert "$saved" -format '%[hex:p{329,205}]' info: 2>/dev/null)
    panel=$(convert "$saved" -format '%[hex:p{7,3}]' info: 2>/dev/null)
    if [ "$size" = 640x480 ] && [ "$red" = AA0000 ] && [ "$cyan" = 55FFFF ] && [ "$panel" = FFFF55 ]; then
        pass "Print Screen saved $(basename "$saved")"
    else
        fail "the screenshot $saved: $size, $red $cyan $panel"
    fi
else
    fail "Print Screen saved nothing"
fi

# F12 saves as Print Screen does, and the title says so for three seconds. (The title is read
# once: the file it names must then be there, whole, as the second picture.)
xdotool key F12
title_starts() { [[ "$(xdotool getwindowname "$window" 2>/dev/null)" == "$1"* ]]; }
if wait_for 20 title_starts "keypaint — saved keypaint-"; then
    title=$(xdotool getwindowname "$window" 2>/dev/null)
    named="$work/pictures/${title#keypaint — saved }"
    if [ "$(ls "$work"/pictures/keypaint-*.png 2>/dev/null | wc -l)" -eq 2 ] &&
        [ "$(ls -t "$work"/pictures/keypaint-*.png | head -n1)" = "$named" ] &&
        [ "$(identify -format '%wx%h' "$named" 2>/dev/null)" = 640x480 ]; then
        pass "F12 saved $(basename "$named") and the title says so"
    else
        fail "F12: title $title, files $(ls "$work"/pictures)"
    fi
else
    fail "F12 saved nothing: $(xdotool getwindowname "$window")"
fi
if wait_for 20 title_starts "keypaint — light cyan · "; then
    pass "the title tells the state again after the notice"
else
    fail "title after the notice: $(xdotool getwindowname "$window")"
fi
# A file where the pictures folder should be: the reason in the title and on standard error.
rm -rf "$work/pictures" && : >"$work/pictures"
xdotool key F12
if wait_for 20 title_starts "keypaint — could not save the picture" &&
    grep -q "^keypaint: could not save the picture" "$work/keypaint.err"; then
    pass "a failed save says why: $(grep -m1 "could not save" "$work/keypaint.err")"
else
    fail "failed save: title $(xdotool getwindowname "$window"), stderr $(cat "$work/keypaint.err")"
fi
[ -f "$work/pictures" ] && [ ! -s "$work/pictures" ] || fail "the failed save touched the file"

# F11: full screen and back. With no window manager the window makes itself the screen's size;
# with one (openbox, when installed) it asks for full screen. Either way the picture fills it,
# scaled and centred, and nothing of it is cut off.
geometry_is() {
    eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
    [ "${WIDTH}x${HEIGHT}" = "$1" ]
}
picture_at() {  # LEFT TOP: the panel's corners and the stroke show there, black above
    local saved_left=$left saved_top=$top ok=0
    left=$1 top=$2
    shows FFFF55 7 3 635 147 && shows AA0000 322 200 || ok=1
    [ "$ok" -eq 0 ] && [ "$2" -gt 0 ] &&
        [ "$(convert "$capture" -format "%[hex:p{640,$(($2 - 1))}]" info: 2>/dev/null)" != 000000 ] && ok=1
    left=$saved_left top=$saved_top
    return $ok
}
full_screen_round() {  # HOW
    focus "$window" || fail "F11 $1: the window does not get the keyboard"
    xdotool key F11
    if wait_for 20 geometry_is 1280x1024 && wait_for 20 picture_at 0 32; then
        pass "F11 $1: the picture fills the screen, centred"
    else
        fail "F11 $1: ${WIDTH}x${HEIGHT}"
        import -window "$window" "$work/fullscreen-$1.png" 2>/dev/null
    fi
    xdotool key F11
    if wait_for 20 geometry_is 1280x960 && wait_for 20 picture_at 0 0; then
        pass "F11 again $1: the window as it was"
    else
        fail "F11 again $1: ${WIDTH}x${HEIGHT}"
    fi
}
full_screen_round "without a window manager"
if command -v openbox >/dev/null; then
    openbox >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    # Running once it has taken our window in (it gives it a desktop).
    managed() { xdotool get_desktop_for_window "$window" >/dev/null 2>&1; }
    if wait_for 30 managed; then
        full_screen_round "with a window manager"
    else
        fail "openbox did not take the window: $(cat "$work/openbox.log")"
    fi
    kill "$openbox_pid" 2>/dev/null
    wait "$openbox_pid" 2>/dev/null
    # Gone, it leaves the keyboard to no one.
    focus "$window" || fail "the window does not get the keyboard back after openbox"
else
    echo "skip: F11 with a window manager (openbox is not installed)"
fi

# ESC asks, Y ends the program with exit code 0 after the pressed box.
xdotool key Escape
if wait_for 20 shows FFFFFF 200 302 440 330; then
    pass "ESC opens the quit dialog"
else
    fail "no quit dialog"
fi
xdotool key y
wait_exit "$keypaint" 20
if [ "$exit_code" -eq 0 ]; then
    pass "Y ends the program with exit code 0"
else
    fail "after Y: exit code $exit_code"
fi

# --- The key probe: the bytes the program would read for real keystrokes.

# probe_keys XDOTOOL-KEY-ARGS...: starts the probe, types, and sets got to the bytes it read. F10
# (00 44) typed last marks the end: the bytes before it are all those of the keys typed. An
# argument "until N XX" waits until the probe has read the byte XX N times.
probes=0
read_times() { [ "$(grep -c "^$3\$" "$1")" -ge "$2" ]; }
probe_keys() {
    probes=$((probes + 1))
    local out="$work/probe-$probes.out"
    XDG_PICTURES_DIR="$work/probe-pictures" "$probe" >"$out" 2>"$work/probe-$probes.err" &
    local pid=$!
    wait_for 30 grep -qs ready "$out"
    focus "$(window_of "$pid")" || echo "the probe's window does not get the keyboard" >&2
    for keys in "$@" "key F10"; do
        case $keys in
            until\ *)
                # shellcheck disable=SC2086  # "N XX"
                wait_for 20 read_times "$out" ${keys#until }
                ;;
            *)
                # shellcheck disable=SC2086  # each argument is one xdotool command line
                xdotool $keys
                ;;
        esac
    done
    got=""
    local until=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$until" ]; do
        got=$(grep -v ready "$out" | tr '\n' ' ' | sed 's/ $//')
        [[ "$got" == *"00 44" ]] && break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    got=${got% 00 44}
}

expected="72 52 02 00 1E 00 3B 00 57 03 00 72 00 53 2B 00 47 00 03 00 82 00 83 08 1B 0D 09 00 0F 7F 00 59 00 79 00 6E"
probe_keys \
    "key r shift+r ctrl+b alt+a F1 shift+F4 ctrl+Pause Pause F11 F12 Print ctrl+Print Delete" \
    "key KP_Add KP_Home ctrl+2 alt+minus alt+equal BackSpace Escape Return Tab shift+Tab" \
    "key ctrl+BackSpace shift+F6 alt+2 alt+F7"
if [ "$got" = "$expected" ]; then
    pass "keys give the PC's bytes (F11, Pause and Print give none)"
else
    fail "key bytes: expected [$expected], got [$got]"
fi

expected="00 47 37 00 47 00 47"
probe_keys "key KP_Home Num_Lock KP_Home" "key shift+KP_Home" "key Num_Lock KP_Home"
if [ "$got" = "$expected" ]; then
    pass "the keypad follows NumLock"
else
    fail "keypad bytes: expected [$expected], got [$got]"
fi

expected="00 4D 00 4D 00 4D 00 4D"
probe_keys "keydown Right" "until 4 4D" "keyup Right"
if [ "${got:0:${#expected}}" = "$expected" ]; then
    pass "a held key repeats"
else
    fail "held Right: got [$got]"
fi

# Characters the US layout lacks, as an input method or a compose key types them: each on a key
# of its own (left there), which xdotool then presses. (Left to xdotool, each would be bound to
# a spare key only for the keystroke, gone again before the program looks the key up.)
expected="82 81"
"$map_keys" 0=eacute,Eacute 0=udiaeresis,Udiaeresis >/dev/null || fail "map_keys failed"
probe_keys "key eacute udiaeresis"
if [ "$got" = "$expected" ]; then
    pass "typed accented letters arrive in code page 437"
else
    fail "accented letters: expected [$expected], got [$got]"
fi

# A German layout: characters come as the layout types them (z and y swap places), and xdotool
# finds each of them on a key of the layout.
setxkbmap -layout de
if setxkbmap -query | grep -q '^layout: *de$'; then
    expected="7A 79 81 E1 2D"
    probe_keys "key z y udiaeresis ssharp minus"
    if [ "$got" = "$expected" ]; then
        pass "characters follow the keyboard layout"
    else
        fail "German layout: expected [$expected], got [$got]"
    fi
    # AltGr+Q is @ there, AltGr+7 {; SDL tells AltGr (ISO_Level3_Shift) as the right Alt, and
    # the left Alt stays Alt (Alt-Q, 00 10).
    expected="40 7B 00 10"
    probe_keys "key at braceleft alt+q"
    if [ "$got" = "$expected" ]; then
        pass "AltGr types its characters on a German layout"
    else
        fail "AltGr on a German layout: expected [$expected], got [$got]"
    fi
else
    fail "no German layout: $(setxkbmap -query | tr '\n' ' ')"
fi
setxkbmap -layout us

# --- The close button, the stop signals and the session journal.

# start_keypaint ARGS...: starts ./keypaint with its journal in $work/state, sets pid, window
# and err (its standard error, a file of its own for each run).
runs=0
start_keypaint() {
    runs=$((runs + 1))
    err="$work/run-$runs.err"
    (cd "$build" && exec env SDL_AUDIODRIVER=dummy ./keypaint "$@" >"$work/run-$runs.out" 2>"$err") &
    pid=$!
    window=$(window_of "$pid")
    focus "$window" || fail "keypaint $*: no window with the keyboard: $(cat "$err")"
}

# journal_words FILE: the journal's words on one line, without its comment lines.
journal_words() { grep -v '^#' "$1" 2>/dev/null | tr '\n' ' ' | sed 's/  */ /g; s/ $//'; }
# journal_ends FILE WORDS: the journal ends with WORDS (the program has read those keys).
journal_ends() { [[ " $(journal_words "$1")" == *" $2" ]]; }
# newest_session: the journal of the newest kept session, as keypaint --sessions lists it.
newest_session() { "$build/keypaint" --sessions 2>/dev/null | awk 'NR == 1 { print $NF }'; }
# session_count: how many sessions keypaint --sessions lists.
session_count() { "$build/keypaint" --sessions 2>/dev/null | wc -l; }

# same_as FILE: the window shows the picture captured in FILE (captures afresh).
same_as() {
    capture_window || return 1
    [ "$(compare -metric AE "$capture" "$1" null: 2>&1)" = 0 ]
}

# shows_picture PPM: the window shows that 640x480 picture, every pixel (captures afresh).
shows_picture() {
    capture_window || return 1
    convert "$capture" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage \
        -sample '640x480!' "ppm:$work/unscaled.ppm" 2>/dev/null || return 1
    [ "$(compare -metric AE "$work/unscaled.ppm" "$1" null: 2>&1)" = 0 ]
}

# settled JOURNAL FILE: waits until the window shows what keypaint-replay draws from JOURNAL,
# so every key the window has read is drawn, and keeps that capture in FILE. (After
# journal_ends: the journal holds the keys typed.)
settled() {
    local drawn="$work/replayed.ppm"
    "$build/keypaint-replay" --screen "$drawn" "$1" >/dev/null 2>&1 || return 1
    wait_for 20 shows_picture "$drawn" && cp "$capture" "$2"
}

dialog_shown() { shows FFFFFF 200 302 440 330; }
# The help window is a red box of 391x331 pixels; the drawing under it has a little red too.
help_shown() { at_least 60000 AA0000 125 80 515 410; }
help_gone() { capture_window && [ "$(count_colour AA0000 125 80 515 410)" -lt 10000 ]; }

# While the splash is shown, closing ends at once, and leaves no session behind.
before_splash=$(session_count)
start_keypaint
splash_shown() { at_least 500 55FFFF 100 250 530 300; }
panel_shown() { shows FFFF55 7 3 595 147 635 147; }
wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
"$closer" "$window"
wait_exit "$pid" 20
if [ "$exit_code" -eq 0 ] && [ "$(session_count)" -eq "$before_splash" ]; then
    pass "closing during the splash ends at once with exit code 0 and leaves no session"
else
    fail "closing during the splash: exit code $exit_code: $(cat "$err"): $(ls -R "$work/state")"
fi

# While drawing, closing asks; N gives back the picture as it was, Y ends with exit code 0.
start_keypaint
wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
xdotool key space
wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
xdotool key r r Right Right Right Right Right Right Down Down Down
wait_for 20 test -n "$(newest_session)" || fail "no session journal: $(ls -R "$work/state")"
journal=$(newest_session)
wait_for 20 journal_ends "$journal" "Down Down Down" || fail "journal: $(journal_words "$journal")"
settled "$journal" "$work/drawn.ppm" || fail "the window does not show what the keys drew"
"$closer" "$window"
if wait_for 20 dialog_shown; then
    pass "closing the window opens the quit dialog"
else
    fail "no quit dialog after closing the window"
fi
xdotool key n
if wait_for 20 same_as "$work/drawn.ppm"; then
    pass "N in the close's dialog leaves the picture as it was"
else
    fail "the picture changed after N"
fi
xdotool key g g Left Left Left Left Up Up
wait_for 20 journal_ends "$journal" "Up Up" || fail "journal: $(journal_words "$journal")"
settled "$journal" "$work/before-close.ppm" ||
    fail "the window does not show what the keys drew"
"$closer" "$window"
wait_for 20 dialog_shown || fail "no quit dialog after the second close"
xdotool key y
wait_exit "$pid" 20
if [ "$exit_code" -eq 0 ]; then
    pass "Y in the close's dialog ends with exit code 0"
else
    fail "Y in the close's dialog: exit code $exit_code: $(cat "$err")"
fi
if [ "$(stat -c %a "$work/state/keypaint" "$work/state/keypaint/sessions" "$journal" 2>&1 |
    tr '\n' ' ')" = "700 700 600 " ] && [[ "$(journal_words "$journal")" == *"$(printf 'Right %.0s' 1 2 3 4 5 6)Down"* ]]; then
    pass "the session is journaled in a private folder: $(journal_words "$journal")"
else
    fail "journal: $(ls -la "$work/state/keypaint" "$journal" 2>&1) $(cat "$journal" 2>&1)"
fi

# Resumed, the window opens on the picture as it was before the close; the help window's close
# closes it and asks, as ESC does there.
kept=$(session_count)
start_keypaint --resume
if wait_for 20 same_as "$work/before-close.ppm"; then
    pass "--resume opens on the picture the closed session showed"
else
    fail "the resumed picture differs from the one before the close"
fi
xdotool key F1
if wait_for 20 help_shown; then
    "$closer" "$window"
    if wait_for 20 dialog_shown && help_gone; then
        pass "closing the help window closes it and asks"
    else
        fail "closing the help window: no dialog, or the help window still shown"
    fi
else
    fail "F1 showed no help window"
fi
# A second close while the dialog is open ends at once.
"$closer" "$window"
wait_exit "$pid" 20
if [ "$exit_code" -eq 0 ]; then
    pass "a second close while asking ends at once with exit code 0"
else
    fail "a second close while asking: exit code $exit_code: $(cat "$err")"
fi
resumed_words=$(sed -n '/^# keypaint session resumed/,$p' "$journal" | grep -v '^#' | tr -s '\n ' '  ')
if [ "$(session_count)" = "$kept" ] && [[ " $resumed_words" == *" F1 "*" Esc " ]]; then
    pass "--resume went on in the same journal: the help window's close is its ESC"
else
    fail "--resume's journal: $(cat "$journal")"
fi

# SIGTERM and SIGHUP end the program cleanly, its journal complete, even when a second signal
# comes while the first is handled.
for signal in TERM HUP; do
    start_keypaint --record "$work/$signal.keys"
    wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
    xdotool key space
    wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
    xdotool key b b Right Right Right
    wait_for 20 journal_ends "$work/$signal.keys" "b b Right Right Right"
    kill -"$signal" "$pid"
    kill -"$signal" "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
    wait_exit "$pid" 20
    if [ "$exit_code" -eq 0 ] && journal_ends "$work/$signal.keys" "b b Right Right Right"; then
        pass "SIG$signal twice ends with exit code 0 and the journal kept: $(journal_words "$work/$signal.keys")"
    else
        fail "SIG$signal: exit code $exit_code, journal: $(cat "$work/$signal.keys" 2>&1): $(cat "$err")"
    fi
done

# Killed with SIGKILL, a session's journal still resumes to the picture it showed.
start_keypaint --record "$work/killed.keys"
wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
xdotool key space
wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
xdotool key w w Up Up Up Up Right Right Right Right F5 F5 Down Down
wait_for 20 journal_ends "$work/killed.keys" "Down Down" || fail "journal: $(journal_words "$work/killed.keys")"
settled "$work/killed.keys" "$work/before-kill.ppm" ||
    fail "the window does not show what the keys drew"
kill -KILL "$pid"
wait_exit "$pid" 20
start_keypaint --resume "$work/killed.keys"
if wait_for 20 same_as "$work/before-kill.ppm"; then
    pass "a SIGKILLed session resumes to the picture it showed"
else
    fail "the SIGKILLed session resumed to another picture"
fi
kill -TERM "$pid"
wait_exit "$pid" 20

# Killed with SIGKILL after its undo history was written in the background (two quiet seconds
# after the last key), a session resumes from that history: none of the keys it covers is
# replayed, and the picture is the one it showed.
replayed() { "$resume_probe" "$build" "$1" 2>/dev/null | awk '{ print $1 }'; }
replays_none() { [ "$(replayed "$1")" = 0 ]; }
start_keypaint --record "$work/kept.keys"
wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
xdotool key space
wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
xdotool key g g Right Right Right Right Right Right F5 Down Down Down
wait_for 20 journal_ends "$work/kept.keys" "Down Down Down" ||
    fail "journal: $(journal_words "$work/kept.keys")"
settled "$work/kept.keys" "$work/before-kept-kill.ppm" ||
    fail "the window does not show what the keys drew"
wait_for 30 replays_none "$work/kept.keys" ||
    fail "no history written in the background: a resume replays $(replayed "$work/kept.keys")"
kill -KILL "$pid"
wait_exit "$pid" 20
start_keypaint --resume "$work/kept.keys"
if replays_none "$work/kept.keys" && wait_for 20 same_as "$work/before-kept-kill.ppm"; then
    pass "a SIGKILLed session resumes from its history written in the background"
else
    fail "after SIGKILL: a resume replays $(replayed "$work/kept.keys"), or shows another picture"
fi
kill -TERM "$pid"
wait_exit "$pid" 20

# A journal the disk stops taking (a file size limit, as a full disk gives): the title says so
# while it lasts, and once the file takes words again (the limit raised from outside) every key
# is in the journal, in order, once.
if command -v prlimit >/dev/null; then
    runs=$((runs + 1))
    err="$work/run-$runs.err"
    (trap '' XFSZ && ulimit -S -f 1 && cd "$build" &&
        exec env SDL_AUDIODRIVER=dummy ./keypaint --record "$work/full.keys" >"$work/run-$runs.out" 2>"$err") &
    pid=$!
    window=$(window_of "$pid")
    focus "$window" || fail "keypaint with a small file size limit: no window: $(cat "$err")"
    wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
    xdotool key space
    wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
    rights=$(printf 'Right %.0s' $(seq 120))
    downs=$(printf 'Down %.0s' $(seq 120))
    # shellcheck disable=SC2086 # one key a word
    xdotool key $rights $downs
    # A write past the limit falls short, as on a full disk.
    if wait_for 20 title_starts "keypaint — cannot write the journal: No space left on device — "; then
        pass "the title says the journal cannot be written"
    else
        fail "title with a full journal: $(xdotool getwindowname "$window"): $(cat "$err")"
    fi
    prlimit --pid "$pid" --fsize=unlimited:
    xdotool key g g
    wanted="Space ${rights}${downs}g g"
    if wait_for 20 journal_ends "$work/full.keys" "g g" &&
        [ "$(journal_words "$work/full.keys" | tr ' ' '\n' | grep -v '^wait:' | paste -sd' ')" = "$wanted" ] &&
        wait_for 20 title_starts "keypaint — green · "; then
        pass "once there is room, every key is in the journal, in order, once, and the title is clear"
    else
        fail "after room came back: title $(xdotool getwindowname "$window"), journal: $(journal_words "$work/full.keys")"
    fi
    kill -TERM "$pid"
    wait_exit "$pid" 20
fi

# A journal that cannot be written (its folder is a file) is one line on standard error, and
# keypaint runs on.
touch "$work/not-a-folder"
XDG_STATE_HOME="$work/not-a-folder" start_keypaint
wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
xdotool key space
wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
xdotool key r  # a key the key loop reads: the journal starts at its first
if wait_for 20 grep -q "not keeping a session journal" "$err" && [ "$(wc -l <"$err")" -eq 1 ] &&
    grep -q "not keeping a session journal" "$err"; then
    pass "an unwritable journal: $(cat "$err")"
else
    fail "an unwritable journal: $(cat "$err")"
fi
if wait_for 20 title_starts "keypaint — no session journal is kept — "; then
    pass "the title says no journal is kept"
else
    fail "title without a journal: $(xdotool getwindowname "$window")"
fi
kill -TERM "$pid"
wait_exit "$pid" 20

# --- Every session kept: three in a row, each resumable by its number.
export XDG_STATE_HOME="$work/three"
keys_of=("g Right Right Right Right" "b Down Down Down Down" "w Left Left Left Left Up Up")
for n in 0 1 2; do
    start_keypaint
    wait_for 20 splash_shown || fail "no splash: $(cat "$err")"
    xdotool key space
    wait_for 20 panel_shown || fail "no help panel: $(cat "$err")"
    # shellcheck disable=SC2086 # one key a word
    xdotool key ${keys_of[$n]}
    wait_for 20 journal_ends "$(newest_session)" "${keys_of[$n]}" ||
        fail "session $n: journal: $(journal_words "$(newest_session)")"
    settled "$(newest_session)" "$work/session-$n.ppm" ||
        fail "session $n: the window does not show what the keys drew"
    xdotool key Escape
    wait_for 20 dialog_shown || fail "session $n: no quit dialog"
    xdotool key y
    wait_exit "$pid" 20
done
listed=$("$build/keypaint" --sessions)
if [ "$(printf '%s\n' "$listed" | wc -l)" -eq 3 ] &&
    [ "$(printf '%s\n' "$listed" | awk '{ print $1 }' | tr '\n' ' ')" = "1 2 3 " ]; then
    pass "three sessions in a row are all kept: $(printf '%s\n' "$listed" | tr '\n' ' ')"
else
    fail "three sessions in a row: --sessions lists $listed"
fi
for number in 1 2 3; do
    start_keypaint --resume "$number"
    if wait_for 20 same_as "$work/session-$((3 - number)).ppm"; then
        pass "--resume $number opens on session $number's picture"
    else
        fail "--resume $number shows another picture: $(cat "$err")"
    fi
    kill -TERM "$pid"
    wait_exit "$pid" 20
done
export XDG_STATE_HOME="$work/state"

# --- The window taken away: each way ends the program with exit code 0.

# run_and_lose HOW: starts keypaint, lets it reach the key loop, takes its window away, and
# sets exit_code.
run_and_lose() {
    (cd "$build" && exec ./keypaint >/dev/null 2>"$work/lose-$1.err") &
    local pid=$!
    window=$(window_of "$pid")
    focus "$window" || echo "no window with the keyboard" >>"$work/lose-$1.err"
    xdotool key space
    # The splash waits a second before it takes the key; the help panel shows it did.
    wait_for 20 panel_shown || echo "no help panel" >>"$work/lose-$1.err"
    xdotool key r
    wait_for 20 journal_ends "$(newest_session)" "r" || echo "no journal" >>"$work/lose-$1.err"
    case $1 in
        windowclose) xdotool windowclose "$window" ;;
        windowkill) xdotool windowkill "$window" ;;
        server)
            kill "$xvfb_pid"
            xvfb_pid=""
            ;;
    esac
    wait_exit "$pid" 20
}
for how in windowclose windowkill server; do
    run_and_lose "$how"
    # The r comes right after Space, or after the pause before it when there was one.
    if [ "$exit_code" -eq 0 ] &&
        [[ " $(journal_words "$(newest_session)")" =~ \ Space(\ wait:[0-9]+)?\ r$ ]]; then
        pass "losing the window ($how) ends with exit code 0, the journal kept"
    else
        fail "losing the window ($how): exit code $exit_code: $(cat "$work/lose-$how.err") journal: $(journal_words "$(newest_session)")"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "all window checks passed"
