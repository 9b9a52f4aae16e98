#!/usr/bin/env bash
# A room on a cluster of three nats-servers (scripts/room-server.sh --cluster 3 on free ports):
# its stream is kept on all three, and a server killed while the pen holder draws loses
# nothing and doubles nothing: both participants (keypaint_room_peer) end with every key once,
# in one order, and the same running hash.
#
# Usage: room_cluster_test.sh PEER SOURCE_DIR. Exits 77 (skipped) without nats-server.
set -u

peer_tool=$1
source_dir=$(cd "$2" && pwd)
command -v nats-server >/dev/null || { echo "SKIP: nats-server is not installed"; exit 77; }

work=$(mktemp -d)
failures=0
# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/harness.sh"
# shellcheck source=tests/e2e/room_harness.sh
source "$(dirname "$0")/room_harness.sh"

port=$(free_ports 3) && ws_port=$((port + 3)) && route_port=$((port + 6))
start_server --cluster 3
if [ "$(wc -w <<<"$urls")" = 6 ]; then
    pass "a cluster of three is ready: $urls"
else
    fail "the cluster's ready line: $urls"
fi
servers=$(tr ' ' '\n' <<<"$urls" | grep '^nats://' | paste -sd, -)

start_peer m --new-room "$servers"
draw=$(sed -n 's/^draw: //p' "$work/m.out")
start_peer b "$draw"
tell m "keys Space"
ask b "wait 1"
kept=0
for i in 0 1 2; do
    find "$work/store/server-$i" -type d -name 'KEYPAINT_*' | grep -q . && kept=$((kept + 1))
done
[ "$kept" = 3 ] && pass "the room's stream is kept on all three servers" ||
    fail "the stream is on $kept of the three servers"

# Keys while a server is killed (the one the pen holder is connected to): every key must
# arrive once.
for n in $(seq 1 20); do tell m "keys Right"; done
ask b "wait 21"
# The server the holder talks to, by the port of its connection.
connected=$(ss -tnpH state established 2>/dev/null | grep "pid=$m_pid," |
    grep -o "127.0.0.1:\($port\|$((port + 1))\|$((port + 2))\)\b" | head -n1 | cut -d: -f2)
victim=$(( ${connected:-$port} - port ))
kill -KILL "$(cat "$work/store/server-$victim.pid")"
for n in $(seq 1 20); do tell m "keys Down"; sleep 0.05; done
for n in $(seq 1 20); do tell m "keys Left"; done
if ask b "wait 61" && [ "$(field keystrokes)" = 61 ]; then
    b_state=$answer
    ask m "wait 61"
    ask b words
    expected="Space$(printf ' Right%.0s' $(seq 20))$(printf ' Down%.0s' $(seq 20))$(printf ' Left%.0s' $(seq 20))"
    if [ "$answer" = "words $expected" ] && [ "$(awk '{print $NF}' <<<"$b_state")" = "$(ask m state && awk '{print $NF}' <<<"$answer")" ]; then
        pass "a server killed mid-drawing (server $victim, the holder's) loses nothing and doubles nothing"
    else
        fail "after the kill: $answer"
    fi
else
    b_state=$answer
    ask m state
    m_state=$answer
    start_peer c "$draw"
    ask c "wait 61"
    echo "a newcomer: $answer; m: $(grep -c . "$work/m.err") lines of errors"
    answer=$m_state
    fail "after the kill of server $victim the participant has: $b_state; the holder: $answer"
fi

tell m quit
tell b quit
wait "$m_pid" "$b_pid"
if grep -l "Sanitizer\|runtime error" "$work"/*.err 2>/dev/null; then
    fail "a sanitizer report: $(grep -h -A5 "Sanitizer\|runtime error" "$work"/*.err | head -20)"
fi
[ "$failures" -eq 0 ] || exit 1
