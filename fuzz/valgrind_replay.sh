#!/usr/bin/env bash
# Runs a long session through keypaint-replay under valgrind's memcheck: a few thousand keys of
# every kind (strokes of every width and style up to 300, the panel, the help window with its
# stars, the quit dialog answered N, erase mode, huge steps), ending with Esc Y, so the program
# shuts down itself, and filmed as a time-lapse. Fails on any memory error and on memory lost at
# exit; the cursor sprite, the one region buffer held to the end, is released when the program
# ends.
#
#   fuzz/valgrind_replay.sh [BUILD_DIR]   (default build; it must hold a built keypaint-replay)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [[ ! -x $build/keypaint-replay ]]; then
    echo "valgrind_replay.sh: no keypaint-replay in $build; build it first" >&2
    exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The session, from a fixed seed, so every run replays the same keys.
words=(Left Right Up Down Home PgUp End PgDn Left Right Up Down
       F4 Shift-F4 F5 F5 F5 Shift-F5 + + = - _ Alt-Minus Alt-= b g r Ctrl-B Ctrl-R w y
       F6 "F7 Right Down F7" F10 F2 Backspace Delete x "F1 wait:400" "Esc n")
seed=1
next() { seed=$(((seed * 1103515245 + 12345) % 2147483648)); }
{
    echo "wait:1200 r r"
    for ((i = 0; i < 3000; i++)); do
        next
        word=${words[$((seed / 65536 % ${#words[@]}))]}
        next
        # Movement keys in runs, so the strokes reach every edge.
        case $word in
            Left | Right | Up | Down | Home | PgUp | End | PgDn) repeat=$((seed / 65536 % 20 + 1)) ;;
            *) repeat=1 ;;
        esac
        for ((r = 0; r < repeat; r++)); do echo "$word"; done
    done
    # The widest band at the edges, and a step of hundreds of thousands.
    for ((i = 0; i < 300; i++)); do echo F5; done
    echo "Up Left Down Right Up"
    for ((i = 0; i < 20000; i++)); do echo "+ +"; done
    echo "Home PgDn End PgUp Left Right"
    echo "Esc y"
} >"$work/session.keys"

cd "$build"
valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
    ./keypaint-replay --movie "$work/session.gif" "$work/session.keys" >"$work/events" \
    2>"$work/valgrind.log" || {
    cat "$work/valgrind.log"
    echo "valgrind_replay.sh: valgrind found a problem" >&2
    exit 1
}
if [[ $(tail -n 1 "$work/events") != *" exit 0" ]]; then
    tail -n 5 "$work/events"
    echo "valgrind_replay.sh: the session did not end with exit 0" >&2
    exit 1
fi
grep -E "ERROR SUMMARY|in use at exit|total heap usage" "$work/valgrind.log"
echo "valgrind: $(wc -l <"$work/session.keys") lines of keys, no errors, nothing lost"
