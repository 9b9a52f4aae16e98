#!/usr/bin/env bash
# keypaint-replay from the outside: its event lines, its exit codes and its screen files.
# Usage: replay_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
replay="$build/keypaint-replay"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passes=0

check() {  # check NAME EXPECTED ACTUAL
    if [[ "$2" == "$3" ]]; then
        echo "ok   $1"
        passes=$((passes + 1))
    else
        echo "FAIL $1"
        printf '  expected: %q\n  actual:   %q\n' "$2" "$3"
        failures=$((failures + 1))
    fi
}

cd "$build"
out=$(echo "Space Esc y" | "$replay")
check "quitting ends with exit 0 after the press animation" \
    $'1000 sound 800\n1020 nosound\n1820 nosound\n1820 exit 0' "$out"

out=$(echo "wait:500" | "$replay")
check "keys running out end the run" $'1000 sound 800\n1020 nosound\n1020 end' "$out"

out=$(echo "Space F2 F2 F2 F2" | "$replay")
check "background events" \
    $'1000 sound 800\n1020 nosound\n1020 background 0\n1020 background 0\n1020 background 12\n1020 background 3\n1020 end' \
    "$out"

printf 'Space\n  Right Bogus\n' > "$work/bad.keys"
out=$("$replay" "$work/bad.keys" 2>&1)
check "an unknown word exits with 2" 2 "$?"
check "an unknown word is named with its place" \
    "keypaint-replay: $work/bad.keys: unknown key word 'Bogus' at line 2, column 9" "$out"

"$replay" --screen "$work/out.bmp" < /dev/null > /dev/null 2>&1
check "an unknown screen format exits with 2" 2 "$?"

echo "wait:1" | "$replay" --screen "$work/s.pgm" > /dev/null
check "a .pgm screen is 640x480 indices" 307214 "$(stat -c %s "$work/s.pgm")"
check "a .pgm screen starts with its header" "P5" "$(head -c 2 "$work/s.pgm")"
echo "wait:1" | "$replay" --screen "$work/s.png" > /dev/null
check "a .png screen is a PNG" $'\x89PNG' "$(head -c 4 "$work/s.png")"

cd "$work"
out=$(echo "Space" | "$replay")
check "without a driver in the current folder: the two lines and exit 0" \
    $'Program terminated!  Either the driver is not in this\ndirectory, or you don\'t have a vga monitor.\n300 exit 0' \
    "$out"

echo "$passes passed, $failures failed"
((failures == 0))
