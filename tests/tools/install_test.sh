#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program in libexec/keypaint, its driver and fonts in
# the data folder, the launcher that starts it there from any folder, keypaint-replay reading
# that data folder from any folder, the desktop entry, icon, man pages and documents.
# Usage: install_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
export XDG_STATE_HOME="$prefix/state"  # the session journal stays in here
failures=0
passes=0

check() {  # check NAME COMMAND...
    if "${@:2}" > /dev/null 2>&1; then
        echo "ok   $1"
        passes=$((passes + 1))
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}

cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "0 passed, 1 failed"; exit 1; }
data="$prefix/share/keypaint"
for f in vga.drv triplex.jhf small.jhf sans.jhf gothic.jhf; do
    check "the data folder holds $f" test -f "$data/$f"
done
check "the program is in libexec/keypaint" test -x "$prefix/libexec/keypaint/keypaint"
check "the launcher is executable" test -x "$prefix/bin/keypaint"
check "the icon is installed" test -f "$prefix/share/icons/hicolor/scalable/apps/keypaint.svg"
for page in keypaint keypaint-replay; do
    check "the man page $page.1 is installed, compressed" \
        gzip -t "$prefix/share/man/man1/$page.1.gz"
done
for f in README.md NOTICE copyright changelog.Debian.gz; do
    check "the documents hold $f" test -f "$prefix/share/doc/keypaint/$f"
done
desktop="$prefix/share/applications/keypaint.desktop"
check "the desktop entry names the launcher" grep -qx "Exec=$prefix/bin/keypaint" "$desktop"
check "the desktop entry resumes the last picture" grep -qx "Exec=$prefix/bin/keypaint --resume" "$desktop"
check "the desktop entry shows the Pictures screen" grep -qx "Exec=$prefix/bin/keypaint --pictures" "$desktop"
if command -v desktop-file-validate > /dev/null; then
    check "the desktop entry is valid" desktop-file-validate "$desktop"
fi

# Started from another folder, the launcher finds the driver: the program runs (here on SDL's
# offscreen driver) instead of printing the failure message, until it is stopped.
cd /
out=$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 3 "$prefix/bin/keypaint" 2>&1)
code=$?
check "the launcher starts the program from any folder" test "$code" -eq 124
check "...and it finds its driver there" test -z "$out"

# A relative FILE for --record and --resume is where the launcher was started, not its data
# folder.
mkdir "$prefix/here" && cd "$prefix/here"
# The journal is opened, and made private, before the window shows.
printf 'wait:1500 Space r r\n' > mine.keys && chmod 644 mine.keys
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 3 "$prefix/bin/keypaint" --resume mine.keys >/dev/null 2>&1
check "--resume FILE goes on in FILE where it was started" test "$(stat -c %a mine.keys)" = 600
out=$("$prefix/bin/keypaint" --resume none.keys 2>&1)
code=$?
check "--resume of a missing FILE exits with 2" test "$code" -eq 2
check "...saying so in one line" test "$out" = "keypaint: cannot read the journal '$PWD/none.keys': No such file or directory"
cd /

check "keypaint-replay is in bin/" test -x "$prefix/bin/keypaint-replay"
out=$(echo "Space r r Right*3 F1 wait:400" | "$prefix/bin/keypaint-replay" --screen "$prefix/out.png" 2>&1)
code=$?
check "the README's replay example works from any folder" test "$code" -eq 0
check "...with the installed driver" test "$out" = $'1000 sound 800\n1020 nosound\n1500 end'

# The options reach the program through the launcher: --version and --help on standard output
# with 0, an unknown option on standard error with 2.
out=$("$prefix/bin/keypaint" --version 2>/dev/null)
check "keypaint --version prints its version and exits with 0" test "$?" -eq 0 -a "$out" = "keypaint 1.4"
out=$("$prefix/bin/keypaint" --help 2>/dev/null)
check "keypaint --help prints the usage and exits with 0" test "$?" -eq 0 -a "${out:0:15}" = "usage: keypaint"
out=$("$prefix/bin/keypaint" --bogus 2>&1 >/dev/null)
check "keypaint --bogus names it on standard error and exits with 2" \
    test "$?" -eq 2 -a "${out%%$'\n'*}" = "keypaint: unknown option '--bogus'"

rm "$data/vga.drv"
out=$(echo Space | "$prefix/bin/keypaint-replay" 2>"$prefix/replay.err")
check "keypaint-replay without the installed driver gives the two lines" \
    test "$out" = $'Program terminated!  Either the driver is not in this\ndirectory, or you don\'t have a vga monitor.\n300 exit 0'
check "...and says why on standard error" \
    test "$(cat "$prefix/replay.err")" = "keypaint: the display driver /vga.drv is missing"

out=$("$prefix/bin/keypaint" 2>"$prefix/keypaint.err")
code=$?
check "without its driver it says so and exits with 0" test "$code" -eq 0
check "...in its two lines" test "$out" = $'Program terminated!  Either the driver is not in this\ndirectory, or you don\'t have a vga monitor.'
check "...and says why on standard error" \
    test "$(cat "$prefix/keypaint.err")" = "keypaint: the display driver $data/vga.drv is missing"

echo "$passes passed, $failures failed"
((failures == 0))
