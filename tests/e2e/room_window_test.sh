#!/usr/bin/env bash
# The window in a room, end to end, on a real nats-server (scripts/room-server.sh on free
# ports, stopped at the end whatever happens): keypaint --new-room under its own Xvfb, typed at
# with xdotool, and participants of the test's own (keypaint_room_peer) with the draw and the
# watch link. They end on the same pixels as keypaint-replay of the room's keys; crafted,
# unsigned, badly signed, replayed and watch-link messages change nothing; the pen passes only
# by the rules; the server's files hold no readable key; a server stopped and started again
# loses and doubles nothing; a room at its limit says so; the maker's end ends it.
#
# Usage: room_window_test.sh BUILD_DIR PEER SOURCE_DIR. Exits 77 (skipped) when a tool is
# missing.
set -u

build=$(cd "$1" && pwd)
peer_tool=$2
source_dir=$(cd "$3" && pwd)

for tool in Xvfb xdotool import convert compare nats-server; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
export XDG_STATE_HOME="$work/state"
export XDG_CACHE_HOME="$work/cache"
failures=0

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/room_harness.sh
source "$(dirname "$0")/room_harness.sh"

port=$(free_ports 2) && ws_port=$((port + 1)) && route_port=$((port + 5))
start_server
server="nats://127.0.0.1:$port"

exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
exec 3>&-
wait_for 20 test -s "$work/display" || { fail "Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
setxkbmap -layout us 2>/dev/null

capture="$work/capture.ppm"
window=""
capture_window() {
    [ -n "$window" ] && timeout 60 import -window "$window" -depth 8 "ppm:$capture" 2>/dev/null
}
title() { xdotool getwindowname "$window" 2>/dev/null; }
title_has() { [[ "$(title)" == *"$1"* ]]; }
# The window of keypaint $pid, with the keyboard; sets window, scale, left, top.
open_window() {
    window=""
    local until=$((SECONDS + 30))
    while [ -z "$window" ] && [ "$SECONDS" -lt "$until" ] && kill -0 "$1" 2>/dev/null; do
        window=$(xdotool search --all --onlyvisible --pid "$1" --classname '^keypaint' 2>/dev/null | head -n1)
        [ -z "$window" ] && sleep 0.1
    done
    [ -n "$window" ] || return 1
    wait_for 20 bash -c 'xdotool windowfocus "$1" 2>/dev/null; [ "$(xdotool getwindowfocus)" = "$1" ]' - "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
    left=$(((WIDTH - 640 * scale) / 2))
    top=$(((HEIGHT - 480 * scale) / 2))
}
shows_picture() {
    capture_window || return 1
    convert "$capture" -crop "$((640 * scale))x$((480 * scale))+$left+$top" +repage \
        -sample '640x480!' "ppm:$work/unscaled.ppm" 2>/dev/null || return 1
    [ "$(compare -metric AE "$work/unscaled.ppm" "$1" null: 2>&1)" = 0 ]
}
journal() { ls "$XDG_STATE_HOME"/keypaint/sessions/*.keys 2>/dev/null | head -n1; }
journal_words() { grep -v '^#' "$(journal)" 2>/dev/null | tr '\n' ' ' | sed 's/wait:[0-9]* //g; s/  */ /g; s/ $//'; }
peer_has() {  # peer_has NAME KEYSTROKES
    ask "$1" "wait $2" && [ "$(field keystrokes)" = "$2" ]
}
peer_words() { ask "$1" words && sed 's/^words //' <<<"$answer"; }
keys() { xdotool key --delay 30 "$@"; }

# --- What cannot be a room is said before any window opens.

run_alone() { (cd "$build" && exec env SDL_AUDIODRIVER=dummy timeout 30 ./keypaint "$@" >"$work/alone.out" 2>"$work/alone.err"); }
run_alone --join "#r1.d.not-a-room"
code=$?
[ "$code" = 2 ] && grep -q "^keypaint: --join: " "$work/alone.err" && pass "--join refuses a bad link with 2" ||
    fail "--join of a bad link: $code: $(cat "$work/alone.err")"
closed=$(free_ports 1)
run_alone --new-room "nats://127.0.0.1:$closed"
code=$?
[ "$code" = 1 ] && grep -q "cannot reach the room server" "$work/alone.err" && [ ! -s "$work/alone.out" ] &&
    pass "--new-room on a server that does not answer says so with 1" ||
    fail "--new-room on no server: $code: $(cat "$work/alone.err")"

# --- A new room: its links, the window holding the pen, a participant of each link.

(cd "$build" && exec env SDL_AUDIODRIVER=dummy ./keypaint --new-room "$server" \
    >"$work/maker.out" 2>"$work/maker.err") &
maker=$!
open_window "$maker" || { fail "no window: $(cat "$work/maker.err")"; exit 1; }
draw=$(sed -n 's/^draw: //p' "$work/maker.out")
watch=$(sed -n 's/^watch: //p' "$work/maker.out")
if [[ "$draw" == "#r1.d."* && "$watch" == "#r1.w."* ]] && wait_for 10 title_has "you hold the pen"; then
    pass "--new-room prints the draw and watch links and the window holds the pen"
else
    fail "--new-room: links '$draw' '$watch', title '$(title)': $(cat "$work/maker.err")"
fi
start_peer a "$draw"
start_peer w "$watch"
wait_for 25 title_has "3 here" && pass "the title counts the three in the room" ||
    fail "the title says '$(title)'"
# A newcomer hears of the window at once (the window answers its first `here`), not at the
# window's next note 10 s on; the other participants here say nothing unasked.
start_peer n "$watch"
ask n "here 2"
if [ "$(field here)" = 2 ] && [ "$(field after)" -lt 2000 ]; then
    pass "a newcomer counts the window within a moment of joining"
else
    fail "the newcomer's count: '$answer'"
fi
tell n quit

keys space Right Right Right Down Down Down r Left Left
if peer_has a 10 && peer_has w 10 && [ "$(peer_words a)" = "$(journal_words)" ]; then
    pass "the pen holder's keys reach every participant and the window's journal, in one order"
else
    fail "the keys: peer a '$(peer_words a)', journal '$(journal_words)'"
fi
grep -qx "# keypaint room [0-9a-f]\{32\}" "$(journal)" && pass "the journal is marked as a room's" ||
    fail "the journal's header: $(head -n3 "$(journal)")"

# --- What nobody may draw with: crafted, unsigned, badly signed, replayed, a watch link's.

before=$(journal_words)
tell a "unsigned Esc"
tell a "badsig Esc"
tell a "keys Esc"          # signed, but a does not hold the pen
tell a "replay"            # that same message again
tell w "keys Esc"          # a watch link's holder signs with a key of its own
tell w "take"
keys Up
if peer_has a 11 && [ "$(journal_words)" = "$before Up" ] && title_has "you hold the pen"; then
    pass "unsigned, badly signed, replayed, pen-less and watch-link messages change nothing"
else
    fail "after crafted messages: journal '$(journal_words)', title '$(title)'"
fi

# --- The pen: taken only once the holder has rested 3 s, given up at once.

tell a take
ask a state
sleep 0.5
ask a state
if [ "$(field holder)" != "$a_sender" ] && title_has "you hold the pen"; then
    pass "a take within 3 s of the holder's keys is ignored"
else
    fail "a take too soon: $answer, title '$(title)'"
fi
sleep 3
tell a take
if wait_for 10 title_has "the pen: ${a_sender:0:4}"; then
    pass "a take after 3 s gives the pen; the title names its holder"
else
    fail "no take after 3 s: title '$(title)'"
fi
keys Down       # the window no longer holds the pen: dropped
tell a "keys Right*4 Down*2 r"
if peer_has a 18 && wait_for 10 bash -c '[[ "$('"$(declare -f journal journal_words)"'; journal_words)" == *"Up Right Right Right Right Down Down r" ]]'; then
    pass "the new holder's keys reach the window; the window's own are dropped"
else
    fail "after the take: journal '$(journal_words)'"
fi
tell a give
wait_for 10 title_has "nobody holds the pen" || fail "no give: title '$(title)'"
keys shift+F9
wait_for 10 title_has "you hold the pen" && pass "Shift-F9 takes a pen nobody holds, at once" ||
    fail "Shift-F9: title '$(title)'"

# --- The same pixels as keypaint-replay of the room's keys.

printf '%s\n' "$(peer_words a)" >"$work/room.keys"
"$build/keypaint-replay" --screen "$work/replayed.ppm" "$work/room.keys" >/dev/null 2>&1
if wait_for 20 shows_picture "$work/replayed.ppm"; then
    pass "the window shows what keypaint-replay draws from the room's keys"
else
    fail "the window's picture differs from the replay of '$(cat "$work/room.keys")'"
fi

# --- The server's files hold no readable key.

stored=$(find "$work/store" -type f -name '*.blk' | head -n1)
if [ -n "$stored" ] && ! grep -rqa -e "Right" -e "keys " -e "Esc" -e "take " "$work/store/jetstream"; then
    pass "the stored stream holds no readable keys"
else
    fail "the store: '$stored', or words found: $(grep -rla -e Right -e 'keys ' "$work/store/jetstream")"
fi

# --- The server stopped and started again: keys typed meanwhile go once each, in order.

stop_server
wait_for 15 title_has "reconnecting…" && pass "a stopped server shows as reconnecting…" ||
    fail "no reconnecting: title '$(title)'"
keys Left Left Up
start_server
all="Space Right Right Right Down Down Down r Left Left Up Right Right Right Right Down Down r Left Left Up"
if peer_has a 21 && wait_for 20 title_has "you hold the pen" && [ "$(journal_words)" = "$all" ]; then
    pass "after a restart of the server nothing is lost or doubled"
else
    fail "after the restart: peer: $answer; title '$(title)'; journal '$(journal_words)'"
fi

# --- The maker ends the room: everyone is told, the stream is deleted.

keys ctrl+F9
if wait_for 10 title_has "This room has ended" && ask a state && [ "$(field ended)" = 1 ]; then
    pass "Ctrl-F9 ends the room for everyone"
else
    fail "the end: title '$(title)', peer: $answer"
fi
gone() { ! find "$work/store/jetstream" -type d -name 'KEYPAINT_*' | grep -q .; }
wait_for 10 gone && pass "the ended room's stream is deleted" || fail "the stream is still stored"
kill "$maker" 2>/dev/null
wait "$maker"
code=$?
[ "$code" = 0 ] && pass "the maker's window ends cleanly on SIGTERM after the room" ||
    fail "the maker's window ended with $code: $(cat "$work/maker.err")"
tell a quit
tell w quit

# --- A room at its limit says so, and keeps its picture.

start_peer m --new-room "$server" --max-msgs 6
draw=$(sed -n 's/^draw: //p' "$work/m.out")
tell m "keys Space"
tell m give
(cd "$build" && exec env SDL_AUDIODRIVER=dummy ./keypaint --join "$draw" \
    >"$work/joiner.out" 2>"$work/joiner.err") &
joiner=$!
open_window "$joiner" || { fail "no window for --join: $(cat "$work/joiner.err")"; exit 1; }
wait_for 10 title_has "nobody holds the pen" || fail "--join: title '$(title)'"
keys shift+F9
wait_for 10 title_has "you hold the pen" || fail "--join: no pen: title '$(title)'"
for k in Right Right Down Down; do keys "$k"; sleep 0.2; done
if wait_for 15 title_has "This room is full" && ask m state && [ "$(field keystrokes)" -le 3 ]; then
    pass "a room at its limit says so"
else
    fail "at the limit: title '$(title)', maker: $answer"
fi

kill "$joiner" 2>/dev/null
wait "$joiner"
watch=$(sed -n 's/^watch: //p' "$work/m.out")
(cd "$build" && exec env SDL_AUDIODRIVER=dummy ./keypaint --join "$watch" \
    >"$work/watcher.out" 2>"$work/watcher.err") &
watcher=$!
open_window "$watcher" || { fail "no window for a watch link: $(cat "$work/watcher.err")"; exit 1; }
wait_for 10 title_has " · watching · " && pass "a window joined with a watch link says it is watching" ||
    fail "a watch link's window: title '$(title)'"
kill "$watcher" 2>/dev/null
wait "$watcher"
tell m quit

# --- The idle rooms' sweep: a room touched lately stays; past its days it is ended.

rooms() { find "$work/store/jetstream" -type d -name 'KEYPAINT_*' | wc -l; }
before=$(rooms)
"$build/keypaint" --end-idle-rooms "$server" --days 30 >"$work/sweep.out" 2>&1
kept=$(rooms)
"$build/keypaint" --end-idle-rooms "$server" --days 0 >>"$work/sweep.out" 2>&1
if [ "$before" -ge 1 ] && [ "$kept" = "$before" ] && [ "$(rooms)" = 0 ] &&
    grep -q "^ended idle room KEYPAINT_" "$work/sweep.out"; then
    pass "--end-idle-rooms ends the rooms idle past its days, and only those"
else
    fail "the sweep: $before rooms, $kept after --days 30, $(rooms) after --days 0: $(cat "$work/sweep.out")"
fi
# Nothing the sanitizers found, in any program here.
if grep -l "Sanitizer\|runtime error" "$work"/*.err 2>/dev/null; then
    fail "a sanitizer report: $(grep -h -A5 "Sanitizer\|runtime error" "$work"/*.err | head -20)"
fi
[ "$failures" -eq 0 ] || exit 1
