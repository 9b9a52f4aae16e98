# shellcheck shell=bash
# What the scripts that test the Windows build's zip and installer under Wine share, on top of
# the window tests' harness (tests/e2e/harness.sh: pass, fail, wait_for, wait_exit, the
# clean-up): Debian's wine64 and the test run's Wine prefix, which windows_test.sh made (with
# one wineboot) with a home folder of its own, where Wine links the prefix's Pictures; and a
# window found by its title, and its picture held against a PNG. A script
# sets `prefix`, `work` and `failures=0`, checks what it needs, then sources this file and calls
# wine_ready (with DISPLAY set first if its programs show windows: the prefix's desktop takes the
# display it starts on).

wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
    echo "SKIP: Debian's wine64 is not installed"
    rm -rf "$work"
    exit 77
fi
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEPREFIX=$prefix
export HOME=$WINEPREFIX/home
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_PICTURES_DIR
if [ ! -d "$WINEPREFIX/drive_c/users" ]; then
    echo "SKIP: no Wine prefix in $WINEPREFIX (the windows_wine_prefix test makes it)"
    rm -rf "$work"
    exit 77
fi

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/../e2e/harness.sh"

# The harness's clean-up, once the prefix's programs (the desktop among them) are ended: no
# other test runs any meanwhile.
wine_cleanup() {
    "$wineserver" -k 2>/dev/null
    cleanup
}
trap wine_cleanup EXIT

# Waits for the programs left in the prefix to end, then sets the prefix's user's folders, as
# Unix paths: user_folder, local_app_data, start_menu, pictures.
wine_ready() {
    timeout 60 "$wineserver" -w
    user_folder=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
    local_app_data="$user_folder/AppData/Local"
    start_menu="$user_folder/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
    pictures="$user_folder/Pictures"
}

# until_wine_ends SECONDS: waits for every program in the prefix to end (false after SECONDS).
until_wine_ends() { timeout "$1" "$wineserver" -w; }

# registry KEY [VALUE]: what `reg query` says of the key (or of one value), without Windows'
# line ends; false when it is not there.
registry() {
    local out
    if [ $# -ge 2 ]; then
        out=$("$wine" reg query "$1" /v "$2" 2>/dev/null) || return 1
    else
        out=$("$wine" reg query "$1" 2>/dev/null) || return 1
    fi
    printf '%s\n' "$out" | tr -d '\r'
}

# window_named PATTERN: the first shown window whose title matches (empty after 30 s).
window_named() {
    local id="" until=$((SECONDS + 30))
    while [ -z "$id" ] && [ "$SECONDS" -lt "$until" ]; do
        id=$(xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -n1)
        [ -z "$id" ] && sleep 0.2
    done
    echo "$id"
}

# window_shows WINDOW FILE: the window shows that 640x480 picture, every pixel, at the scale it
# fits in the window's middle (captures afresh into $work/capture.ppm, the picture shown
# unscaled into $work/unscaled.ppm).
window_shows() {
    local WIDTH HEIGHT X Y SCREEN WINDOW scale
    eval "$(xdotool getwindowgeometry --shell "$1")"
    scale=$((WIDTH / 640 < HEIGHT / 480 ? WIDTH / 640 : HEIGHT / 480))
    [ "$scale" -lt 1 ] && scale=1
    timeout 60 import -window "$1" -depth 8 "ppm:$work/capture.ppm" 2>/dev/null || return 1
    convert "$work/capture.ppm" -crop "$((640 * scale))x$((480 * scale))+$(((WIDTH - 640 * scale) / 2))+$(((HEIGHT - 480 * scale) / 2))" \
        +repage -sample '640x480!' "ppm:$work/unscaled.ppm" 2>/dev/null || return 1
    [ "$(compare -metric AE "$work/unscaled.ppm" "$2" null: 2>&1)" = 0 ]
}
