# shellcheck shell=bash
# What the Windows build's scripts under Wine share, on top of the window tests' harness
# (tests/e2e/harness.sh: pass, fail, wait_for, wait_exit, the clean-up): Debian's wine64, a
# Wine prefix of the script's own in the Windows build folder, made afresh by one wineboot, and
# a home folder in the scratch folder, so that the prefix's user folders (Pictures among them)
# lead in there. A script sets `windows` (the Windows build folder), `name`, `work` and
# `failures=0`, checks what it needs, then sources this file and calls wine_boot (with DISPLAY
# set first if the programs show windows: the prefix's desktop takes the display it starts on).

wine=/usr/lib/wine/wine64
if [ ! -x "$wine" ]; then
    echo "SKIP: Debian's wine64 is not installed"
    rm -rf "$work"
    exit 77
fi
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
export WINEPREFIX="$windows/wine-tests/$name"
export HOME="$work/home"
mkdir -p "$HOME"

# shellcheck source=tests/e2e/harness.sh
source "$(dirname "$0")/../e2e/harness.sh"

# The harness's clean-up, once Wine's own programs of this prefix have ended.
wine_cleanup() {
    "$wineserver" -k 2>/dev/null
    cleanup
}
trap wine_cleanup EXIT

# Makes the prefix afresh and sets the prefix's user's folders, as Unix paths: user_folder,
# local_app_data, start_menu, pictures.
wine_boot() {
    rm -rf "$WINEPREFIX"
    mkdir -p "$(dirname "$WINEPREFIX")"
    local started=$SECONDS
    if ! timeout 120 "$wine" wineboot -i >"$work/wineboot.log" 2>&1; then
        fail "wineboot: $(cat "$work/wineboot.log")"
        exit 1
    fi
    echo "wineboot took $((SECONDS - started)) s"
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
