#!/usr/bin/env bash
# keypaint-replay from the outside: its event lines, its exit codes and messages for every kind
# of bad command line, script and output, its screen files, and the data folder it reads.
# Usage: replay_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
export replay="$build/keypaint-replay"
export work=$(mktemp -d)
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

# run_case NAME EXIT_CODE STDERR COMMAND: runs the bash COMMAND in the work folder (standard
# input empty unless it says otherwise, standard output dropped unless it sends it somewhere)
# and checks its exit code and its whole standard error.
run_case() {
    local err code
    err=$(cd "$work" && bash -c "$4" 2>&1 >/dev/null </dev/null)
    code=$?
    check "$1: exit code" "$2" "$code"
    check "$1: message" "$3" "$err"
}

usage="usage: keypaint-replay [--screen FILE.pgm|.ppm|.png] [--movie FILE.gif] [SCRIPT...]"
mkdir "$work/folder"
printf 'Space\n  Right Bogus\n' > "$work/bad.keys"

# Scripts that cannot be read or parsed: exit 2, nothing run.
run_case "a folder as the script" 2 \
    "keypaint-replay: cannot read the script 'folder': it is a folder" '"$replay" folder'
run_case "a missing script" 2 \
    "keypaint-replay: cannot read the script 'none.keys': No such file or directory" \
    '"$replay" none.keys'
run_case "an endless script" 2 \
    "keypaint-replay: cannot read the script '/dev/zero': it is longer than 64 MiB" \
    '"$replay" /dev/zero'
run_case "an unknown word, named with its place" 2 \
    "keypaint-replay: bad.keys: unknown key word 'Bogus' at line 2, column 9" '"$replay" bad.keys'
run_case "a pause of more than a day" 2 \
    "keypaint-replay: standard input: pause longer than a day in 'wait:100000000' at line 1, column 1" \
    'echo "wait:100000000" | "$replay"'
run_case "a repeat count of 0" 2 \
    "keypaint-replay: standard input: repeat count of 0 in 'Right*0' at line 2, column 3" \
    'printf "Space\n  Right*0\n" | "$replay"'
run_case "a missing repeat count" 2 \
    "keypaint-replay: standard input: missing repeat count in 'Right*' at line 1, column 1" \
    'echo "Right*" | "$replay"'
run_case "a huge repeat count" 2 \
    "keypaint-replay: standard input: repeat count above 100000 in 'Up*100001' at line 1, column 7" \
    'echo "Space Up*100001" | "$replay"'
# Keys counted before anything runs: a short script of large repeat counts, and runs of
# different keys that share one step, are refused at once above four million keystrokes.
python3 -c "print('Space ' + 'Delete*100000 ' * 671)" > "$work/counted.keys"
python3 -c "print('Space ' + 'r g ' * 2000000)" > "$work/runs.keys"
python3 -c "print('Space ' + 'q*100000 ' * 39 + 'q*99999')" > "$work/at.keys"
run_case "67 million keystrokes from repeat counts" 2 \
    "keypaint-replay: counted.keys: more than 4000000 keystrokes" '"$replay" counted.keys'
run_case "four million and one keystrokes in runs of different keys" 2 \
    "keypaint-replay: runs.keys: more than 4000000 keystrokes" '"$replay" runs.keys'
run_case "four million keystrokes with one more script" 2 \
    "keypaint-replay: standard input: more than 4000000 keystrokes with the scripts before it" \
    'echo q | "$replay" at.keys -'
run_case "four million keystrokes exactly" 0 "" '"$replay" at.keys'

# Command lines it cannot take: exit 2 with the usage line.
run_case "--screen without a file" 2 \
    "keypaint-replay: option '--screen' needs a file name"$'\n'"$usage" '"$replay" --screen'
run_case "--screen with an empty file name" 2 \
    "keypaint-replay: option '--screen' has an empty file name"$'\n'"$usage" '"$replay" --screen ""'
run_case "--screen= with an empty file name" 2 \
    "keypaint-replay: option '--screen' has an empty file name"$'\n'"$usage" '"$replay" --screen='
run_case "an unknown screen format" 2 \
    "keypaint-replay: option '--screen' takes a .pgm, .ppm or .png file, not 'out.bmp'"$'\n'"$usage" \
    '"$replay" --screen out.bmp'
run_case "--screen twice" 2 \
    "keypaint-replay: option '--screen' is given twice"$'\n'"$usage" \
    '"$replay" --screen a.png --screen b.png'
run_case "--movie that is not a GIF" 2 \
    "keypaint-replay: option '--movie' takes a .gif file, not 'out.png'"$'\n'"$usage" \
    '"$replay" --movie out.png'
run_case "--movie without a file" 2 \
    "keypaint-replay: option '--movie' needs a file name"$'\n'"$usage" '"$replay" --movie'
run_case "an unknown option" 2 "keypaint-replay: unknown option '--bogus'"$'\n'"$usage" \
    '"$replay" --bogus'

# Outputs that cannot be written: exit 1 with the reason, and no file left behind.
run_case "events to a full device" 1 \
    "keypaint-replay: cannot write to standard output: No space left on device" \
    'echo Space | "$replay" > /dev/full'
run_case "--help to a full device" 1 \
    "keypaint-replay: cannot write to standard output: No space left on device" \
    '"$replay" --help > /dev/full'
run_case "--screen into a missing folder" 1 \
    "keypaint-replay: --screen: cannot write 'no/s.png': No such file or directory" 'echo wait:1 | "$replay" --screen no/s.png'
echo "old picture" > "$work/s.ppm"
run_case "--screen cut short by a full disk" 1 "keypaint-replay: --screen: cannot write 's.ppm': File too large" \
    'trap "" XFSZ; ulimit -f 100; echo wait:1 | "$replay" --screen s.ppm'
check "...leaves the old file as it was" "old picture" "$(cat "$work/s.ppm")"
check "...and no temporary file" "folder s.ppm" "$(cd "$work" && echo $(ls -A | grep -v '\.keys$'))"
run_case "--movie into a missing folder" 1 \
    "keypaint-replay: --movie: cannot write 'no/m.gif': No such file or directory" \
    'echo wait:1 | "$replay" --movie no/m.gif'
echo "old movie" > "$work/m.gif"
run_case "--movie cut short by a full disk" 1 "keypaint-replay: --movie: cannot write 'm.gif': File too large" \
    'trap "" XFSZ; ulimit -f 4; echo "Space F1 wait:60000" | "$replay" --movie m.gif'
check "...leaves the old file as it was" "old movie" "$(cat "$work/m.gif")"
check "...and no temporary file" "folder m.gif s.ppm" "$(cd "$work" && echo $(ls -A | grep -v '\.keys$'))"

# Runs that work.
run_case "--help" 0 "" '"$replay" --help | grep -qxF "$(printf "%s" "usage: keypaint-replay [--screen FILE.pgm|.ppm|.png] [--movie FILE.gif] [SCRIPT...]")"'
out=$("$replay" --version)
check "--version names the program and its version" "keypaint-replay 1." "${out:0:18}"

cd "$build"
out=$(echo "Space Esc y" | "$replay")
check "quitting ends with exit 0 after the press animation" \
    $'1000 sound 800\n1020 nosound\n1820 nosound\n1820 exit 0' "$out"

out=$(echo "wait:500" | "$replay")
check "keys running out end the run" $'1000 sound 800\n1020 nosound\n1020 end' "$out"

out=$(echo "wait:600 wait:600 Space Esc y" | "$replay")
check "two pauses in a row both pass, and the keys after them are typed" \
    $'1000 sound 800\n1020 nosound\n2000 nosound\n2000 exit 0' "$out"

out=$(echo "Space F2*4" | "$replay")
check "background events, the key repeated" \
    $'1000 sound 800\n1020 nosound\n1020 background 0\n1020 background 0\n1020 background 12\n1020 background 3\n1020 end' \
    "$out"

printf 'Space\n' > "$work/-x.keys"
printf 'F2*3\n' > "$work/two.keys"
out=$(cd "$work" && "$replay" -- -x.keys two.keys | tail -n 2)
check "scripts after -- run one after the other" $'1020 background 12\n1020 end' "$out"

echo "wait:1" | "$replay" --screen "$work/s.pgm" > /dev/null
check "a .pgm screen is 640x480 indices" 307214 "$(stat -c %s "$work/s.pgm")"
check "a .pgm screen starts with its header" "P5" "$(head -c 2 "$work/s.pgm")"
echo "Space Right*4" | "$replay" --movie "$work/m.gif" --screen "$work/m.png" > /dev/null
check "--movie writes a GIF, --screen beside it" "GIF89a"$'\x89PNG' \
    "$(head -c 6 "$work/m.gif")$(head -c 4 "$work/m.png")"
echo "wait:1" | "$replay" --screen="$work/s.png" > /dev/null
check "a .png screen is a PNG" $'\x89PNG' "$(head -c 4 "$work/s.png")"
check "...with the permissions of a new file" "$(umask -S >/dev/null; touch "$work/new"; stat -c %a "$work/new")" \
    "$(stat -c %a "$work/s.png")"

# The README's script with undos gives the picture of the keys it leaves, and its time-lapse
# shows the picture going back.
printf 'Space Right*40 F5 F5 Down*30\nAlt-Backspace\nAlt-Backspace\nShift-Alt-Backspace\nLeft*20\n' \
    > "$work/undos.keys"
echo 'Space Right*40 F5 F5 Left*20' > "$work/left.keys"
(cd "$work" && "$replay" --screen undos.pgm undos.keys >/dev/null && "$replay" --screen left.pgm left.keys >/dev/null)
check "undos and redos leave the picture of the keys they leave" "" \
    "$(cmp "$work/undos.pgm" "$work/left.pgm" 2>&1)"
printf 'Space Right*40 wait:500 Alt-Backspace wait:500\n' > "$work/back.keys"
(cd "$work" && "$replay" --movie back.gif back.keys >/dev/null)
frames=$(identify "$work/back.gif" 2>/dev/null | wc -l)
last_red=$(convert "$work/back.gif[$((frames - 1))]" -format '%[hex:p{330,200}]' info: 2>/dev/null)
before_red=$(convert "$work/back.gif[$((frames - 2))]" -format '%[hex:p{330,200}]' info: 2>/dev/null)
check "the time-lapse shows the stroke, then its undo" "FFFFFF 000000" "$before_red $last_red"

# The data folder: the current folder's driver first, else the one beside the program.
cd "$work"
out=$(echo "wait:500" | "$replay")
check "from another folder it reads the build folder's driver" \
    $'1000 sound 800\n1020 nosound\n1020 end' "$out"
# Without a driver it could start from, the program's two lines go with the events, and
# standard error names the file and the reason, as the window does.
two_lines=$'Program terminated!  Either the driver is not in this\ndirectory, or you don\'t have a vga monitor.\n300 exit 0'
echo "not a driver" > "$work/folder/vga.drv"
out=$(cd "$work/folder" && echo "Space" | "$replay" 2> "$work/err")
check "a driver in the current folder comes first, and a broken one gives the two lines" \
    "$two_lines" "$out"
check "...and standard error names the driver and what is wrong with it" \
    "keypaint: the display driver $work/folder/vga.drv is not valid: line 1: it does not start with \"keypaint-driver 1\"" \
    "$(cat "$work/err")"
mkdir "$work/alone"
cp "$replay" "$work/alone/"
out=$(echo "Space" | "$work/alone/keypaint-replay" 2> "$work/err")
check "without a driver anywhere: the two lines and exit 0" "$two_lines" "$out"
check "...and standard error names the missing driver" \
    "keypaint: the display driver $work/vga.drv is missing" "$(cat "$work/err")"

echo "$passes passed, $failures failed"
((failures == 0))
