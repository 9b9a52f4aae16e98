# What the window's end-to-end scripts share: the checks' pass and fail, waiting for a
# condition or for a program's end, the clean-up of every program a script started, the X
# server, reading the captured window's pixels, and keeping a picture F12 saves. A script sets
# `work` (its scratch folder) and `failures=0`, then sources this file; it gives
# `capture_window` and the globals `capture` (the file it writes), `scale`, `left` and `top`
# (where the picture lies in the window) before it reads a pixel.

# Ends every program this script started and that still runs (its own jobs, by their ids: an
# id already waited for may belong to someone else by now), by force after 10 s.
cleanup() {
    local pid pids
    pids=$(jobs -p)
    for pid in $pids; do kill "$pid" 2>/dev/null; done
    local until=$((SECONDS + 10))
    for pid in $pids; do
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$until" ]; do sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    if [ "$failures" -eq 0 ]; then rm -rf "$work"; else echo "kept the captures in $work"; fi
}
trap cleanup EXIT
# A stop (ctest's timeout, Ctrl-C) ends through the EXIT trap too.
trap 'failures=$((failures + 1)); exit 1' TERM INT HUP

# Starts our own X server (xvfb_pid) on a display number it picks itself, as DISPLAY, the only
# display. Without -noreset, Xvfb starts afresh whenever its last client leaves (between two
# programs here): it drops the keyboard layout set, and a program that connects meanwhile is
# refused or cut off (Xlib then ends it with exit code 1). `start_xvfb WIDTHxHEIGHT` makes a
# screen of that size instead of 1280x1024.
start_xvfb() {
    exec 3>"$work/display"
    Xvfb -displayfd 3 -noreset -screen 0 "${1:-1280x1024}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    if ! wait_for 20 test -s "$work/display"; then
        fail "Xvfb did not start: $(cat "$work/xvfb.log")"
        exit 1
    fi
    DISPLAY=":$(head -n1 "$work/display")"
    export DISPLAY
    unset WAYLAND_DISPLAY SDL_VIDEODRIVER
}

pass() { echo "ok: $1"; }
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}

# wait_for SECONDS COMMAND...: true as soon as the command succeeds, false after SECONDS.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    while ! "$@"; do
        [ "$SECONDS" -ge "$until" ] && return 1
        sleep 0.1
    done
}

# wait_exit PID SECONDS: sets exit_code to the program's exit code, or to 124 if it is still
# running after SECONDS. (Not in a $(...) subshell: only this shell can wait for its children.)
wait_exit() {
    local pid=$1 until=$((SECONDS + $2))
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$until" ]; then
            exit_code=124
            return
        fi
        sleep 0.1
    done
    wait "$pid"
    exit_code=$?
}

# colour_at X Y: the colour shown at picture pixel (X, Y), as RRGGBB.
colour_at() {
    convert "$capture" -format "%[hex:p{$((left + $1 * scale + scale / 2)),$((top + $2 * scale + scale / 2))}]" info: 2>/dev/null
}

# shows RRGGBB X Y ...: every listed picture pixel shows that colour (captures afresh).
shows() {
    local colour=$1
    shift
    capture_window || return 1
    while [ $# -ge 2 ]; do
        [ "$(colour_at "$1" "$2")" = "$colour" ] || return 1
        shift 2
    done
}

# keep_screenshot FILE WHAT: F12 in the window, and the PNG keypaint saves in XDG_PICTURES_DIR
# copied to FILE (a picture of the manual); WHAT names what is shown, for the failure.
keep_screenshot() {
    xdotool key F12
    if wait_for 20 bash -c 'ls "$1"/keypaint-*.png' - "$XDG_PICTURES_DIR" >/dev/null 2>&1; then
        cp "$(ls "$XDG_PICTURES_DIR"/keypaint-*.png | head -n1)" "$1"
    else
        fail "F12 saved no picture of $2"
    fi
}
