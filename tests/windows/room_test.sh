#!/usr/bin/env bash
# keypaint.exe from the Windows zip in a room, under Wine on our own X server (Xvfb), with the
# native keypaint in the same room on a real nats-server (scripts/room-server.sh on free ports,
# stopped at the end whatever happens): keypaint.exe --new-room prints its links and holds the
# pen, the native window joins at the draw link, the keys typed in each reach the other (their
# journals hold the same keys), the pen passes with Shift-F9, both windows and keypaint.exe's F12
# PNG are, pixel for pixel, what keypaint-replay draws from the room's keys, and keypaint.exe's
# Ctrl-F9 ends the room for both. On a tls:// server it trusts the authorities of Windows' ROOT
# store (Wine's, in the registry) and no other. Exits 77 (skipped) when the zip, Wine,
# nats-server or a tool is missing.
#
# Usage: room_test.sh PREFIX PACKAGE_DIR NATIVE_BUILD_DIR SOURCE_DIR (the native build with
# keypaint and keypaint-replay)
set -u

prefix=$1
zip=$(ls "$2"/keypaint-*-windows-x64.zip 2>/dev/null | head -n1)
if [ -z "$zip" ]; then
    echo "SKIP: no Windows zip in $2 (scripts/build-windows.sh makes it)"
    exit 77
fi
for tool in Xvfb xdotool import convert compare unzip nats-server openssl; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
native=$(cd "$3" && pwd)
source_dir=$(cd "$4" && pwd)
if [ ! -x "$native/keypaint" ]; then
    echo "SKIP: no native keypaint in $native"
    exit 77
fi
work=$(mktemp -d)
failures=0
# shellcheck source=tests/windows/wine_harness.sh
source "$(dirname "$0")/wine_harness.sh"
# shellcheck source=tests/e2e/room_harness.sh
source "$(dirname "$0")/../e2e/room_harness.sh"
unzip -q "$zip" -d "$work/zip"
program_dir=$(ls -d "$work"/zip/keypaint-* | head -n1)

port=$(free_ports 2) && ws_port=$((port + 1)) && route_port=$((port + 5))
start_server
server="nats://127.0.0.1:$port"

# Wide enough for the native window beside keypaint.exe's, which Wine centres, and low enough
# for both to be 640x480.
start_xvfb 2000x900
export SDL_AUDIODRIVER=dummy
export XDG_STATE_HOME="$work/state" XDG_CACHE_HOME="$work/cache"
wine_ready

title() { xdotool getwindowname "$1" 2>/dev/null; }
title_has() { [[ "$(title "$1")" == *"$2"* ]]; }
# focus WINDOW: the keyboard's, once the X server says so. Wine takes a window back from
# another program only on a click in it (keypaint reads no mouse).
focus() {
    xdotool mousemove --window "$1" 10 10 click 1
    wait_for 20 bash -c 'xdotool windowfocus "$1" 2>/dev/null; [ "$(xdotool getwindowfocus)" = "$1" ]' - "$1"
}
keys() { xdotool key --delay 40 "$@"; }
# words JOURNAL: its keys on one line, without the header and the waits.
words() { grep -v '^#' "$1" 2>/dev/null | tr '\n' ' ' | sed 's/wait:[0-9]* //g; s/  */ /g; s/ $//'; }
# The room's journal in each (the prefix keeps the sessions of the Wine tests before).
room_journal() { grep -l "^# keypaint room " "$1"/keypaint/sessions/*.keys 2>/dev/null | head -n1; }
windows_journal() { room_journal "$local_app_data"; }
native_journal() { room_journal "$XDG_STATE_HOME"; }
both_have() {  # both_have WORDS: both journals hold exactly those keys
    [ "$(words "$(windows_journal)")" = "$1" ] && [ "$(words "$(native_journal)")" = "$1" ]
}

# --- keypaint.exe makes the room.

(cd "$program_dir" && exec "$wine" ./keypaint.exe --new-room "$server" \
    >"$work/maker.out" 2>"$work/maker.err") &
maker=$!
maker_window=$(window_named '^keypaint — ')
if [ -z "$maker_window" ]; then
    fail "no keypaint.exe window: $(cat "$work/maker.err")"
    exit 1
fi
draw=$(tr -d '\r' <"$work/maker.out" | sed -n 's/^draw: //p')
watch=$(tr -d '\r' <"$work/maker.out" | sed -n 's/^watch: //p')
if [[ "$draw" == "#r1.d."* && "$watch" == "#r1.w."* ]] && wait_for 20 title_has "$maker_window" "you hold the pen"; then
    pass "keypaint.exe --new-room prints the draw and watch links and holds the pen"
else
    fail "keypaint.exe --new-room: links '$draw' '$watch', title '$(title "$maker_window")': $(cat "$work/maker.err")"
    exit 1
fi

# --- The native window joins at the draw link.

(cd "$native" && exec ./keypaint --join "$draw" >"$work/joiner.out" 2>"$work/joiner.err") &
joiner=$!
joiner_window=""
until_joined=$((SECONDS + 30))
while [ -z "$joiner_window" ] && [ "$SECONDS" -lt "$until_joined" ] && kill -0 "$joiner" 2>/dev/null; do
    joiner_window=$(xdotool search --all --onlyvisible --pid "$joiner" --classname '^keypaint' 2>/dev/null | head -n1)
    [ -z "$joiner_window" ] && sleep 0.2
done
if [ -z "$joiner_window" ]; then
    fail "no native window for --join: $(cat "$work/joiner.err")"
    exit 1
fi
# Side by side, so that neither hides the other's pixels (no window manager here).
xdotool windowmove "$joiner_window" 1340 0
if wait_for 25 title_has "$maker_window" "2 here" && wait_for 25 title_has "$joiner_window" "2 here"; then
    pass "both titles count the two in the room"
else
    fail "the titles: '$(title "$maker_window")', '$(title "$joiner_window")'"
fi

# --- The maker's keys reach the native window; then the pen passes and the joiner's come back.

focus "$maker_window" || fail "keypaint.exe's window does not take the keyboard"
keys space Right Right Right Down Down r
first="Space Right Right Right Down Down r"
if wait_for 20 both_have "$first"; then
    pass "the keys typed in keypaint.exe reach the native window: both journals hold them"
else
    fail "keypaint.exe's keys: its journal '$(words "$(windows_journal)")', the native one '$(words "$(native_journal)")'"
fi
keys shift+F9
wait_for 10 title_has "$joiner_window" "nobody holds the pen" || fail "no give: '$(title "$joiner_window")'"
focus "$joiner_window" || fail "the native window does not take the keyboard"
keys shift+F9
if wait_for 10 title_has "$joiner_window" "you hold the pen" && wait_for 10 title_has "$maker_window" "the pen: "; then
    pass "Shift-F9 gives up the pen in keypaint.exe and takes it in the native window"
else
    fail "the pen: '$(title "$maker_window")', '$(title "$joiner_window")'"
fi
keys g Left Left Left Left Up b F4 Left
all="$first g Left Left Left Left Up b F4 Left"
if wait_for 20 both_have "$all"; then
    pass "the keys typed in the native window reach keypaint.exe: both journals hold them"
else
    fail "the native window's keys: keypaint.exe's journal '$(words "$(windows_journal)")', the native one '$(words "$(native_journal)")'"
fi
room=$(cut -d. -f3 <<<"$draw")
if grep -qx "# keypaint room $room" "$(windows_journal)" && grep -qx "# keypaint room $room" "$(native_journal)"; then
    pass "both journals are marked as the room's of the link"
else
    fail "the journals' headers: $(head -n3 "$(windows_journal)"), $(head -n3 "$(native_journal)")"
fi

# --- The same pixels in both, and in keypaint.exe's F12 PNG, as keypaint-replay draws.

echo "$all" >"$work/room.keys"
(cd "$native" && ./keypaint-replay --screen "$work/replayed.png" "$work/room.keys" >/dev/null 2>&1) ||
    fail "keypaint-replay on the room's keys: $all"
if wait_for 20 window_shows "$maker_window" "$work/replayed.png" &&
    wait_for 20 window_shows "$joiner_window" "$work/replayed.png"; then
    pass "both windows show what keypaint-replay draws from the room's keys"
else
    fail "the windows' pictures differ from the replay of '$all'"
fi
rm -f "$pictures"/keypaint-*.png
focus "$maker_window" || fail "keypaint.exe's window does not take the keyboard again"
keys F12
saved() { ls "$pictures"/keypaint-*.png >/dev/null 2>&1; }
if wait_for 30 saved; then
    sleep 0.5  # written whole before the title says so; the title is not read here
    png=$(ls "$pictures"/keypaint-*.png | head -n1)
    [ "$(compare -metric AE "$png" "$work/replayed.png" null: 2>&1)" = 0 ] &&
        pass "keypaint.exe's F12 PNG is pixel for pixel keypaint-replay's picture of the room" ||
        fail "F12's picture differs from keypaint-replay's in $(compare -metric AE "$png" "$work/replayed.png" null: 2>&1) pixels"
else
    fail "F12 saved nothing in $pictures: '$(title "$maker_window")'"
fi
rm -f "$pictures"/keypaint-*.png

# --- keypaint.exe, the maker, ends the room: the native window is told, the stream deleted.

keys ctrl+F9
if wait_for 15 title_has "$joiner_window" "This room has ended" && wait_for 15 title_has "$maker_window" "This room has ended"; then
    pass "Ctrl-F9 in keypaint.exe ends the room for both"
else
    fail "the end: '$(title "$maker_window")', '$(title "$joiner_window")'"
fi
gone() { ! find "$work/store/jetstream" -type d -name 'KEYPAINT_*' | grep -q .; }
wait_for 10 gone && pass "the ended room's stream is deleted" || fail "the stream is still stored"

kill "$joiner" 2>/dev/null
wait "$joiner"

# --- A tls:// server: keypaint.exe trusts the authorities of Windows' ROOT store, and no other.

tls="$work/tls"
mkdir -p "$tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$tls/ca.key" \
    -out "$tls/ca.pem" -days 2 -subj "/CN=keypaint test authority" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout "$tls/server.key" \
    -out "$tls/server.csr" -subj "/CN=localhost" 2>/dev/null
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" -CAcreateserial \
    -out "$tls/server.pem" -days 2 -extfile <(echo "subjectAltName=DNS:localhost") 2>/dev/null
tls_port=$(free_ports 1)
nats-server -a 127.0.0.1 -p "$tls_port" -js -sd "$tls/store" --tls --tlscert "$tls/server.pem" \
    --tlskey "$tls/server.key" >"$tls/server.log" 2>&1 &
listening() { ! port_free "$tls_port"; }
wait_for 20 listening ||
    fail "the TLS server did not start: $(cat "$tls/server.log")"
# sweep NAME: keypaint.exe --end-idle-rooms on the TLS server; its exit code in NAME_code.
sweep() {
    (cd "$program_dir" && timeout 60 "$wine" ./keypaint.exe --end-idle-rooms \
        "tls://localhost:$tls_port" --days 30 >"$tls/$1.out" 2>&1)
    eval "${1}_code=$?"
}
sweep untrusted
# Wine keeps a store's certificates in the registry, each under its SHA-1 as the value Blob: a
# property header (CERT_CERT_PROP_ID 32, then 1, then the length, little-endian) and the DER.
openssl x509 -in "$tls/ca.pem" -outform der -out "$tls/ca.der"
length=$(printf '%08x' "$(stat -c %s "$tls/ca.der")")
blob="2000000001000000${length:6:2}${length:4:2}${length:2:2}${length:0:2}$(od -An -v -tx1 "$tls/ca.der" | tr -d ' \n')"
sha1=$(openssl x509 -in "$tls/ca.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
root_key="HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$sha1"
"$wine" reg add "$root_key" /v Blob /t REG_BINARY /d "$blob" /f >/dev/null 2>&1
sweep trusted
"$wine" reg delete "$root_key" /f >/dev/null 2>&1
if [ "$untrusted_code" = 1 ] && grep -q "SSL" "$tls/untrusted.out" && [ "$trusted_code" = 0 ]; then
    pass "keypaint.exe refuses a tls:// server of an unknown authority and takes one Windows trusts"
else
    fail "tls://: untrusted $untrusted_code ($(cat "$tls/untrusted.out")), trusted $trusted_code ($(cat "$tls/trusted.out"))"
fi
exit $((failures > 0))
