# What the rooms' end-to-end scripts share, beside harness.sh: a room server on free ports
# (started through scripts/room-server.sh, stopped by the harness's clean-up even on failure)
# and participants of their own (keypaint_room_peer), each driven through a pipe.
# A script sets `work`, `source_dir` and `peer_tool` before sourcing this (after harness.sh).

# A port nothing listens on, from a range of the script's own (by its process id).
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
free_ports() {  # free_ports N: the first of N free ports in a row
    local base n
    for ((n = 0; n < 50; n++)); do
        base=$((20000 + (RANDOM % 2000) * 10))
        local ok=1 i
        for ((i = 0; i < $1; i++)); do port_free $((base + i)) || ok=0; done
        if [ "$ok" = 1 ]; then echo "$base"; return; fi
    done
    return 1
}

# start_server [ARGS...]: the room server on $port and $ws_port (and its routes on $route_port)
# with its store in $work/store; sets server_pid and urls (its ready line's URLs).
server_pid=""
start_server() {
    "$source_dir/scripts/room-server.sh" --store "$work/store" --port "$port" --ws-port "$ws_port" \
        --cluster-port "$route_port" --idle-days 0 "$@" >"$work/server.out" 2>>"$work/server.err" &
    server_pid=$!
    if ! wait_for 30 grep -q "^room server ready: " "$work/server.out"; then
        fail "the room server did not start: $(cat "$work/server.err")"
        exit 1
    fi
    urls=$(sed -n 's/^room server ready: //p' "$work/server.out")
}
stop_server() {
    [ -n "$server_pid" ] || return 0
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    server_pid=""
}

# start_peer NAME ARGS...: a participant, its commands through $work/NAME.in, its answers in
# $work/NAME.out; its sender in NAME_sender, its process id in NAME_pid.
start_peer() {
    local name=$1
    shift
    mkfifo "$work/$name.in"
    "$peer_tool" "$@" <"$work/$name.in" >"$work/$name.out" 2>"$work/$name.err" &
    eval "${name}_pid=$!"
    eval "exec {${name}_fd}>\"\$work/\$name.in\""
    if ! wait_for 20 grep -q "^sender " "$work/$name.out"; then
        fail "the participant $name did not join: $(cat "$work/$name.err")"
        exit 1
    fi
    eval "${name}_sender=\$(sed -n 's/^sender //p' \"\$work/\$name.out\")"
}
# tell NAME COMMAND: sends a command.
tell() {
    local fd="${1}_fd"
    echo "$2" >&"${!fd}"
}
# ask NAME COMMAND: sends a command that answers one line, and sets `answer` to it.
lines_past() { [ "$(wc -l <"$work/$1.out")" -gt "$2" ]; }
ask() {
    local before
    before=$(wc -l <"$work/$1.out")
    tell "$1" "$2"
    wait_for 30 lines_past "$1" "$before" || { answer=""; return 1; }
    answer=$(tail -n1 "$work/$1.out")
}
# field NAME: a field of the last answer ("keystrokes", "holder", ...).
field() { awk -v f="$1" '{ for (i = 1; i < NF; i++) if ($i == f) print $(i + 1) }' <<<"$answer"; }
