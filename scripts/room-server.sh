#!/usr/bin/env bash
# Runs a keypaint room server on this machine in the foreground: Debian's nats-server with
# JetStream, a client port for windows and a WebSocket listener for pages, with the limits
# docs/rooms.md gives. --cluster 3 runs three servers on loopback as one cluster (server i of
# 0, 1, 2 on the client port P+i and the WebSocket port W+i, routes on C+i), so that a room's
# stream is kept on all three. Prints one line when every server is ready:
#     room server ready: nats://127.0.0.1:P ... ws://127.0.0.1:W ...
# (the room servers' URLs, separated by single spaces), and stops the servers on Ctrl-C,
# SIGTERM or SIGHUP. The logs go to DIR/server-i.log, each server's process id to
# DIR/server-i.pid. A cluster goes on while one of its servers is down; the script ends when
# all have stopped.
set -euo pipefail

usage() {
    cat << 'USAGE'
usage: room-server.sh --store DIR [--port P] [--ws-port W] [--cluster 3] [--cluster-port C]
                      [--host ADDRESS] [--max-store BYTES] [--idle-days D] [--keypaint PATH]
  --store DIR        where JetStream keeps the rooms (server i in DIR/server-i when a cluster)
  --port P           the client port (TCP, for windows); default 4222
  --ws-port W        the WebSocket port (for pages); default 8222
  --cluster N        run N servers on loopback as one cluster (N of 3 or more)
  --cluster-port C   the first route port of a cluster; default P+100
  --host ADDRESS     the address to listen on; default 127.0.0.1 (loopback only)
  --max-store BYTES  the most all rooms may keep on disk, per server; default 8G
  --idle-days D      end rooms whose last message is older than D days, hourly; default 30
                     (0: never); needs the keypaint program (--keypaint PATH, else on PATH)
USAGE
}

port=4222
ws_port=8222
store=""
cluster=1
cluster_port=""
host=127.0.0.1
max_store=8G
idle_days=30
keypaint=""
while (($# > 0)); do
    case "$1" in
    --port) port="$2"; shift 2 ;;
    --ws-port) ws_port="$2"; shift 2 ;;
    --store) store="$2"; shift 2 ;;
    --cluster) cluster="$2"; shift 2 ;;
    --cluster-port) cluster_port="$2"; shift 2 ;;
    --host) host="$2"; shift 2 ;;
    --max-store) max_store="$2"; shift 2 ;;
    --idle-days) idle_days="$2"; shift 2 ;;
    --keypaint) keypaint="$2"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "room-server.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

number() { [[ "$1" =~ ^[0-9]+$ ]] || { echo "room-server.sh: $2 must be a number, not '$1'" >&2; exit 2; }; }
number "$port" --port
number "$ws_port" --ws-port
number "$cluster" --cluster
number "$idle_days" --idle-days
[[ -n "$store" ]] || { echo "room-server.sh: --store DIR is required" >&2; usage >&2; exit 2; }
[[ "$max_store" =~ ^[0-9]+[KMGT]?$ ]] || { echo "room-server.sh: --max-store must be like 8G" >&2; exit 2; }
if ((cluster != 1 && cluster < 3)); then
    echo "room-server.sh: a cluster needs 3 servers or more" >&2
    exit 2
fi
cluster_port="${cluster_port:-$((port + 100))}"
number "$cluster_port" --cluster-port
command -v nats-server > /dev/null || {
    echo "room-server.sh: nats-server is not installed (scripts/setup.sh installs it)" >&2
    exit 1
}

mkdir -p "$store"
store="$(cd "$store" && pwd)"
config_of() { echo "$store/server-$1.conf"; }
log_of() { echo "$store/server-$1.log"; }

# One server's configuration. The limits: a message of at most 64 KiB (a room's message is at
# most 65536 bytes with its headers well under the protocol's slack), the rooms' disk bounded,
# no memory streams to speak of; each room's own limits are set on its stream by its maker.
write_config() {
    local i=$1 dir="$store"
    ((cluster > 1)) && dir="$store/server-$i"
    mkdir -p "$dir"
    {
        echo "server_name: keypaint-$i"
        echo "pid_file: \"$store/server-$i.pid\""
        echo "listen: \"$host:$((port + i))\""
        echo "max_payload: 65536"
        echo "max_pending: 67108864"
        echo "max_connections: 10000"
        echo "jetstream {"
        echo "  store_dir: \"$dir\""
        echo "  max_file_store: $max_store"
        echo "  max_memory_store: 64M"
        echo "}"
        echo "websocket {"
        echo "  listen: \"$host:$((ws_port + i))\""
        echo "  no_tls: true"
        echo "  compression: false"
        echo "}"
        if ((cluster > 1)); then
            echo "cluster {"
            echo "  name: keypaint"
            echo "  listen: \"127.0.0.1:$((cluster_port + i))\""
            echo "  routes: ["
            for ((j = 0; j < cluster; j++)); do
                ((j == i)) || echo "    \"nats-route://127.0.0.1:$((cluster_port + j))\""
            done
            echo "  ]"
            echo "}"
        fi
    } > "$(config_of "$i")"
}

pids=()
sweeper=""
stop() {
    trap - INT TERM HUP EXIT
    [[ -n "$sweeper" ]] && kill "$sweeper" 2> /dev/null
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2> /dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2> /dev/null || true
    done
}
trap 'stop; exit 130' INT
trap 'stop; exit 143' TERM
trap 'stop; exit 129' HUP
trap stop EXIT

for ((i = 0; i < cluster; i++)); do
    write_config "$i"
    nats-server -t -c "$(config_of "$i")" > /dev/null 2>&1 || {
        nats-server -t -c "$(config_of "$i")" >&2 || true
        echo "room-server.sh: the configuration of server $i is refused" >&2
        exit 1
    }
    : > "$(log_of "$i")"
    nats-server -c "$(config_of "$i")" >> "$(log_of "$i")" 2>&1 &
    pids+=($!)
done

# Ready: every server listens, and a cluster has chosen the leader of its JetStream meta data
# (before that, a stream cannot be made).
ready() {
    local i log
    for ((i = 0; i < cluster; i++)); do
        log="$(log_of "$i")"
        grep -q "Server is ready" "$log" || return 1
        if ((cluster > 1)); then
            grep -q "JetStream cluster new metadata leader\|Self is new JetStream cluster metadata leader" "$log" || return 1
        fi
    done
}
for ((tries = 0; tries < 300; tries++)); do
    for ((i = 0; i < cluster; i++)); do
        if ! kill -0 "${pids[$i]}" 2> /dev/null; then
            echo "room-server.sh: server $i stopped while starting; its log:" >&2
            tail -n 20 "$(log_of "$i")" >&2
            exit 1
        fi
    done
    ready && break
    sleep 0.1
done
if ! ready; then
    echo "room-server.sh: the servers did not become ready in 30 s (logs in $store)" >&2
    exit 1
fi

urls=()
shown_host="$host"
[[ "$host" == 0.0.0.0 ]] && shown_host=127.0.0.1
for ((i = 0; i < cluster; i++)); do urls+=("nats://$shown_host:$((port + i))"); done
for ((i = 0; i < cluster; i++)); do urls+=("ws://$shown_host:$((ws_port + i))"); done

# The idle rooms' sweep, hourly, when the program that does it is at hand.
if ((idle_days > 0)); then
    [[ -z "$keypaint" ]] && keypaint="$(command -v keypaint || true)"
    if [[ -n "$keypaint" && -x "$keypaint" ]] && "$keypaint" --help 2>&1 | grep -q -- --end-idle-rooms; then
        address="$(IFS=,; echo "${urls[*]:0:$cluster}")"
        (
            while true; do
                "$keypaint" --end-idle-rooms "$address" --days "$idle_days" >> "$(log_of 0)" 2>&1 || true
                sleep 3600 &
                wait $!
            done
        ) &
        sweeper=$!
    fi
fi

echo "room server ready: ${urls[*]}"
# Runs until a signal comes, or until every server has stopped (a lone server that stops, or
# the last of a cluster).
for pid in "${pids[@]}"; do
    wait "$pid" || true
done
echo "room-server.sh: the servers stopped (logs in $store)" >&2
exit 1
