#!/usr/bin/env bash
# The Windows installer (scripts/build-windows.sh makes it) under Wine: a silent install (/S)
# for the user alone puts the programs, the driver, the fonts, the documents and the licences in
# %LOCALAPPDATA%\Programs\keypaint, keypaint in the Start menu and the uninstaller in Windows'
# list of installed apps; the installed programs run; the silent uninstall then takes all of
# that away and leaves the user's own files: the sessions, the Pictures folder, and a file they
# put in the program's folder. Exits 77 (skipped) when the installer or Wine is missing.
#
# Usage: installer_test.sh PREFIX PACKAGE_DIR (build-windows/, with keypaint-*-setup.exe)
set -u

prefix=$1
setup=$(ls "$2"/keypaint-*-windows-x64-setup.exe 2>/dev/null | head -n1)
if [ -z "$setup" ]; then
    echo "SKIP: no installer in $2 (scripts/build-windows.sh makes it)"
    exit 77
fi
version=${setup##*/keypaint-}
version=${version%-windows-x64-setup.exe}
work=$(mktemp -d)
failures=0
# shellcheck source=tests/windows/wine_harness.sh
source "$(dirname "$0")/wine_harness.sh"
wine_ready

uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\keypaint'
program_dir="$local_app_data/Programs/keypaint"
expected=(LICENSE.txt NOTICE.txt README.md gothic.jhf keypaint-replay.exe keypaint.exe licences
          licences/gcc-runtime.txt licences/giflib.txt licences/libpng1.6.txt licences/libsdl2.txt
          licences/mingw-w64-runtime.txt licences/nats.c.txt licences/openssl.txt
          licences/zlib.txt sans.jhf small.jhf triplex.jhf
          uninstall.exe vga.drv)
listing() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'); }

# silently WHAT PROGRAM: runs the installer or uninstaller with /S until every program it started
# has ended (the uninstaller runs on from a copy of itself in the temporary folder); sets `code`.
silently() {
    local started=$SECONDS
    timeout 120 "$wine" "$2" /S
    code=$?
    until_wine_ends 60
    echo "the silent $1 took $((SECONDS - started)) s"
}

# --- The install.
silently install "$setup"
if [ "$code" -eq 0 ] && [ "$(listing "$program_dir" 2>/dev/null)" = "${expected[*]}" ]; then
    pass "the silent install puts the program's files, and only those, in %LOCALAPPDATA%\\Programs\\keypaint"
else
    fail "install: exit code $code, files: $(listing "$program_dir" 2>&1)"
fi
[ -f "$start_menu/keypaint.lnk" ] && pass "keypaint is in the Start menu" ||
    fail "no Start menu entry: $(ls "$start_menu")"
shown=$(registry "$uninstall_key")
installed_at='C:\users\'"${user_folder##*/}"'\AppData\Local\Programs\keypaint'
if grep -q "DisplayName    REG_SZ    keypaint$" <<<"$shown" &&
    grep -q "DisplayVersion    REG_SZ    $version$" <<<"$shown" &&
    grep -qF "UninstallString    REG_SZ    \"$installed_at\\uninstall.exe\"" <<<"$shown" &&
    grep -qF "DisplayIcon    REG_SZ    $installed_at\\keypaint.exe,0" <<<"$shown"; then
    pass "the uninstaller is in the user's installed apps (HKCU)"
else
    fail "the uninstall key: $shown"
fi
if [ -z "$(find "$WINEPREFIX/drive_c/Program Files" "$WINEPREFIX/drive_c/Program Files (x86)" \
    -ipath '*keypaint*' 2>/dev/null)" ] &&
    ! registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\keypaint' >/dev/null; then
    pass "nothing went to the machine's folders or registry"
else
    fail "the install wrote outside the user's folders"
fi

# Each installed program carries keypaint's icon (its 8 sizes) and a version resource with the
# version it says.
for program in keypaint.exe keypaint-replay.exe; do
    resources=$(x86_64-w64-mingw32-windres -i "$program_dir/$program" -O rc 2>/dev/null)
    if grep -q "Has 8 elements" <<<"$resources" &&
        grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" &&
        grep -qF "VALUE \"OriginalFilename\", \"$program\"" <<<"$resources"; then
        pass "$program carries keypaint's icon and its version, $version"
    else
        fail "$program's resources: $(grep -E 'GROUP_ICON|VALUE' <<<"$resources")"
    fi
done

# The installed programs run from there.
said=$(cd "$program_dir" && timeout 60 "$wine" ./keypaint-replay.exe --version 2>&1 | tr -d '\r')
shown_too=$(cd "$program_dir" && timeout 60 "$wine" ./keypaint.exe --version 2>&1 | tr -d '\r')
if [ "$said" = "keypaint-replay $version" ] && [ "$shown_too" = "keypaint $version" ]; then
    pass "the installed programs run: $said, $shown_too"
else
    fail "the installed programs: '$said', '$shown_too'"
fi

# --- The user's own files, then the uninstall.
mkdir -p "$local_app_data/keypaint/sessions"
echo "a session" >"$local_app_data/keypaint/sessions/2027-01-04-120000.keys"
mkdir -p "$pictures"
echo "a picture" >"$pictures/keypaint-2027-01-04-120000.png"
echo "notes" >"$program_dir/my notes.txt"

silently uninstall "$program_dir/uninstall.exe"
if [ "$code" -eq 0 ] && [ "$(listing "$program_dir" 2>/dev/null)" = "my notes.txt" ]; then
    pass "the silent uninstall takes the program's files and leaves the user's file among them"
else
    fail "uninstall: exit code $code, left: $(listing "$program_dir" 2>&1)"
fi
[ ! -e "$start_menu/keypaint.lnk" ] && pass "the Start menu entry is gone" ||
    fail "the Start menu entry stays"
! registry "$uninstall_key" >/dev/null && pass "the uninstall key is gone" ||
    fail "the uninstall key stays: $(registry "$uninstall_key")"
if [ -f "$local_app_data/keypaint/sessions/2027-01-04-120000.keys" ] &&
    [ -f "$pictures/keypaint-2027-01-04-120000.png" ]; then
    pass "the user's sessions and pictures stay"
else
    fail "the user's files: $(find "$local_app_data/keypaint" "$pictures" 2>&1)"
fi

# Uninstalled from an empty folder, nothing of it stays.
rm "$program_dir/my notes.txt"
silently install "$setup"
silently uninstall "$program_dir/uninstall.exe"
[ ! -e "$program_dir" ] && pass "installed and uninstalled again, the program's folder is gone" ||
    fail "the program's folder stays: $(listing "$program_dir")"

# The prefix is the other Windows tests' too: the user's files made here go.
rm -rf "$local_app_data/keypaint" "$pictures/keypaint-2027-01-04-120000.png"
exit $((failures > 0))
