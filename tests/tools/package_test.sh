#!/usr/bin/env bash
# The Debian package: made by CPack from the build, lintian finds no error and no warning in
# it, and it holds the programs, data, documents and desktop files. As root with apt-get (as on
# CI) it is also installed, run from another folder and purged, and nothing of it may be left;
# keypaint is purged on every way out, so a failed run never leaves it installed. It skips
# (77) where it cannot make or check the package, and after the checks it could make when it
# cannot install.
# Usage: package_test.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq keypaint > /dev/null 2>&1
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP  # a stopped run purges too
failures=0
passes=0

check() {  # check NAME COMMAND...
    if "${@:2}" > "$work/check.out" 2>&1; then
        echo "ok   $1"
        passes=$((passes + 1))
    else
        echo "FAIL $1"
        sed 's/^/  /' "$work/check.out"
        failures=$((failures + 1))
    fi
}
finish() {  # finish [SKIP_REASON]
    echo "$passes passed, $failures failed"
    ((failures == 0)) || exit 1
    if [ $# -gt 0 ]; then
        echo "skip: $1"
        exit 77
    fi
    exit 0
}

for tool in dpkg-shlibdeps lintian desktop-file-validate appstreamcli; do
    command -v "$tool" > /dev/null || { echo "skip: no $tool (scripts/setup.sh --test)"; exit 77; }
done

# Made into a folder of its own, so the build folder's own package is left alone.
if ! cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" > "$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL cpack makes the package"
    exit 1
fi
version=$("$build/keypaint" --version | cut -d' ' -f2)
deb="$work/cpack/keypaint_${version}-1_amd64.deb"
check "the package is named keypaint_${version}-1_amd64.deb" test -f "$deb"
[ -f "$deb" ] || finish

# No tag at error or warning level; the informational ones are not shown.
lintian_clean() { [ -z "$(lintian "$1" 2>/dev/null | grep -v '^N: ')" ]; }
check "lintian reports no errors and no warnings" lintian_clean "$deb"
lintian "$deb" 2>/dev/null | grep -v '^N: '

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$work/contents"
for f in /usr/bin/keypaint /usr/bin/keypaint-replay /usr/libexec/keypaint/keypaint \
         /usr/share/keypaint/vga.drv /usr/share/keypaint/triplex.jhf \
         /usr/share/man/man1/keypaint.1.gz /usr/share/man/man1/keypaint-replay.1.gz \
         /usr/share/doc/keypaint/copyright /usr/share/doc/keypaint/changelog.Debian.gz \
         /usr/share/applications/keypaint.desktop /usr/share/metainfo/invalid.keypaint.keypaint.metainfo.xml \
         /usr/share/doc/keypaint/LICENSE /usr/share/doc/keypaint/docs/manual.md \
         /usr/share/icons/hicolor/scalable/apps/keypaint.svg; do
    check "the package holds $f" grep -qx "$f" "$work/contents"
done
depends=$(dpkg-deb -f "$deb" Depends)
check "its dependencies are the programs' libraries" \
    bash -c '[[ "$1" == *libsdl2-2.0-0* && "$1" == *libpng16-16* && "$1" == *libc6* ]]' - "$depends"
check "the copyright file names the Hershey fonts' licence" \
    bash -c 'dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/share/doc/keypaint/copyright |
             grep -qx "License: hershey-license"' - "$deb"

# The desktop entry and the AppStream entry as the package installs them: no error and no
# warning from their validators (appstreamcli offline, so the screenshots' addresses are not
# fetched).
mkdir -p "$work/root" && dpkg-deb -x "$deb" "$work/root"
check "desktop-file-validate finds nothing in the desktop entry" \
    bash -c '[ -z "$(desktop-file-validate "$1" 2>&1)" ]' - "$work/root/usr/share/applications/keypaint.desktop"
check "appstreamcli finds no error or warning in the AppStream entry" \
    appstreamcli validate-tree --no-net "$work/root/usr"
check "the AppStream entry launches the desktop entry" \
    grep -q '<launchable type="desktop-id">keypaint.desktop</launchable>' \
    "$work/root/usr/share/metainfo/invalid.keypaint.keypaint.metainfo.xml"
check "the copyright file says the program is under the Expat (MIT) licence" \
    grep -qx "License: Expat" "$work/root/usr/share/doc/keypaint/copyright"

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get > /dev/null; then
    finish "installing the package needs root and apt-get"
fi
if dpkg-query -W -f='${Status}' keypaint 2>/dev/null | grep -q 'ok installed'; then
    finish "keypaint is already installed on this machine; it is left as it is"
fi

installed=true
check "apt-get installs it" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "$deb"
dpkg -L keypaint > "$work/files" 2>/dev/null
mkdir "$work/elsewhere" && cd "$work/elsewhere"
export XDG_STATE_HOME="$work/state"  # the session journal stays in here
check "keypaint --version runs from another folder" \
    bash -c '[ "$(keypaint --version)" = "keypaint $1" ]' - "$version"
check "keypaint-replay replays a script from another folder, with the installed driver" \
    bash -c '[ "$(echo "Space r r Right*3 F1 wait:400" | keypaint-replay --screen out.png)" = \
               "$(printf "1000 sound 800\n1020 nosound\n1500 end")" ] && [ -s out.png ]'
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 3 keypaint > "$work/run.out" 2>&1
check "the installed keypaint starts its window from another folder" test "$?" -eq 124
check "...and finds its driver and fonts" test ! -s "$work/run.out"
cd /

check "apt-get purges it" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq keypaint
installed=false
check "dpkg lists nothing of it any more" bash -c '[ -z "$(dpkg -L keypaint 2>/dev/null)" ]'
left() {  # what the installed list holds that is still there: its files, and its own folders
    while read -r f; do
        if [ -d "$f" ]; then
            case $f in /usr/share/keypaint | /usr/libexec/keypaint | /usr/share/doc/keypaint)
                echo "$f" ;;
            esac
        elif [ -e "$f" ] || [ -L "$f" ]; then
            echo "$f"
        fi
    done < "$work/files"
}
check "the package's files were listed" test -s "$work/files"
check "purged, none of its files or folders are left" bash -c '[ -z "$1" ] || { echo "$1"; false; }' \
    - "$(left)"
finish
