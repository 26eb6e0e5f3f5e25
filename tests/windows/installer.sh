#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows installer under wine, as IT deploys it, in a fresh prefix: a silent per-machine
# install (files, Start-menu entry, the Uninstall entry), the installed panel's window against
# the simulator (panel.sh), uninstalling refused while the panel runs, a silent uninstall that
# leaves nothing behind; a per-user install and its uninstall; an upgrade over an older
# version built here (and signed with a throwaway certificate, whose signatures on the
# installer, the uninstaller it writes, the exe and the DLL are verified).
# Usage: installer.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
linux=$(realpath "$1") windows=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
. "$here/wine.sh"

version=$(sed -n 's/^project(tiny13-panel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
setup=$windows/tiny13-panel-setup-$version-x86_64.exe
[ -f "$setup" ] || fail "no $setup"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel'
userkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel'
drive=$WINEPREFIX/drive_c
# The zip's files, as the installed folder must hold them (and the uninstaller).
(cd "$windows/dist/tiny13-panel" && find . -type f | sort) >"$work/zipfiles"
(cat "$work/zipfiles"; echo ./uninstall.exe) | sort >"$work/expected"

# A value of a registry key, as reg.exe prints it.
regvalue() {
    run_wine reg.exe query "$1" /v "$2" 2>/dev/null | tr -d '\r' |
        awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
# The installed files of folder $1 against the zip's.
check_files() {
    [ -d "$1" ] || fail "nothing installed in $1: $(find "$drive" -maxdepth 3 -iname '*tiny13*')"
    (cd "$1" && find . -type f | sort) >"$work/installed"
    diff "$work/expected" "$work/installed" >&2 || fail "the installed files in $1 differ from the zip's"
}
# The Uninstall entry under key $1 for folder $2 (a Windows path) and install mode $3.
check_entry() {
    [ "$(regvalue "$1" DisplayName)" = "Tiny13 Panel" ] || fail "DisplayName: $(regvalue "$1" DisplayName)"
    [ "$(regvalue "$1" DisplayVersion)" = "$version" ] || fail "DisplayVersion $(regvalue "$1" DisplayVersion)"
    [ "$(regvalue "$1" Publisher)" = "the Tiny13 panel authors" ] || fail "Publisher"
    [ "$(regvalue "$1" DisplayIcon)" = "$2\\tiny13-panel.exe,0" ] || fail "DisplayIcon $(regvalue "$1" DisplayIcon)"
    [ "$(regvalue "$1" UninstallString)" = "\"$2\\uninstall.exe\" $3" ] || fail "UninstallString $(regvalue "$1" UninstallString)"
    [ "$(regvalue "$1" QuietUninstallString)" = "\"$2\\uninstall.exe\" $3 /S" ] || fail "QuietUninstallString"
    local size
    size=$(regvalue "$1" EstimatedSize)
    # In KB: about the unpacked zip's 26 MB.
    [ $((size)) -gt 10000 ] && [ $((size)) -lt 60000 ] || fail "EstimatedSize $size"
}
# Runs the quiet uninstall string of key $1 and waits for it: the NSIS uninstaller copies
# itself to %TEMP% and returns at once, the copy does the work.
uninstall_quietly() {
    local command
    command=$(regvalue "$1" QuietUninstallString)
    [ -n "$command" ] || fail "no QuietUninstallString under $1"
    eval "run_wine $command" || true
    timeout 120 "$WINESERVER" -w || fail "the uninstaller did not end"
}
# Waits, up to 60 s, until the copy of the uninstaller in %TEMP% (~nsu*.tmp) that this prefix
# runs has ended; for when other programs keep wineserver up.
wait_for_uninstaller_copy() {
    local deadline=$((SECONDS + 60)) pid busy
    while :; do
        busy=
        for pid in $(pgrep -f 'nsu[^ ]*\.tmp' || true); do
            tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && busy=1
        done
        [ -n "$busy" ] || return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "the uninstaller's copy did not end"
        sleep 0.5
    done
}
# Nothing of the panel is left in the prefix: no folder, no shortcut, no entry.
check_nothing_left() {
    local left
    # The panel's names ("Tiny13 Panel", tiny13-panel.exe), not the account's: a user may be
    # called tiny13-test, and wine names the profile folder after it.
    left=$(find "$drive" -iname '*tiny13*panel*' | grep -v "^$drive/users/[^/]*/Temp/" || true)
    [ -z "$left" ] || fail "left behind: $left"
    run_wine reg.exe query "$key" >/dev/null 2>&1 && fail "the Uninstall entry is still there"
    run_wine reg.exe query "$userkey" >/dev/null 2>&1 && fail "the per-user Uninstall entry is still there"
    return 0
}

start_xvfb
init_wine
start=$SECONDS

# Per machine, silently, as IT deploys it.
run_wine "$setup" /S /AllUsers || true
"$WINESERVER" -w
programs="$drive/Program Files/Tiny13 Panel"
check_files "$programs"
check_entry "$key" 'C:\Program Files\Tiny13 Panel' /AllUsers
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tiny13 Panel.lnk" ] ||
    fail "no Start-menu entry: $(find "$drive" -iname '*.lnk')"
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tiny13 Panel (Demo).lnk" ] ||
    fail "no Start-menu entry for the demo: $(find "$drive" -iname '*.lnk')"
echo "installer: per-machine install, files, Start-menu entry and Uninstall entry"

# The installed panel, in a real window, against the simulator.
TINY13_WINEPREFIX=$WINEPREFIX "$here/panel.sh" "$linux" "$programs" || fail "the installed panel"
TINY13_WINEPREFIX=$WINEPREFIX "$here/demo.sh" "$linux" "$programs" \
    "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Tiny13 Panel (Demo).lnk" ||
    fail "the demo from its Start-menu link"

# Uninstalling while the panel runs is refused, and nothing is removed.
start_window_manager
pids+=("$WM_PID")
"$WINE" "$programs/tiny13-panel.exe" >/dev/null 2>>"$work/stderr" &
panel=$!
pids+=("$panel")
timeout 30 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' >/dev/null ||
    fail "the installed panel's window did not appear"
eval "run_wine $(regvalue "$key" QuietUninstallString)" || true
sleep 1
wait_for_uninstaller_copy
check_files "$programs"
[ -n "$(regvalue "$key" DisplayName)" ] || fail "the refused uninstall removed the Uninstall entry"
kill "$panel"
timeout 20 tail --pid="$panel" -f /dev/null || true
"$WINESERVER" -w
echo "installer: uninstalling while the panel runs is refused"

uninstall_quietly "$key"
check_nothing_left
echo "installer: the silent uninstall left nothing behind"

# Per user, without the machine's folders.
run_wine "$setup" /S /CurrentUser || true
"$WINESERVER" -w
userprograms=$(find "$drive/users" -maxdepth 5 -type d -path '*/AppData/Local/Programs/Tiny13 Panel' | head -n 1)
check_files "$userprograms"
[ ! -e "$programs" ] || fail "the per-user install wrote into Program Files"
run_wine reg.exe query "$key" >/dev/null 2>&1 && fail "the per-user install wrote the machine's Uninstall entry"
user=$(basename "$(dirname "$(dirname "$(dirname "$(dirname "$userprograms")")")")")
check_entry "$userkey" "C:\\users\\$user\\AppData\\Local\\Programs\\Tiny13 Panel" /CurrentUser
[ -f "$drive/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tiny13 Panel.lnk" ] ||
    fail "no per-user Start-menu entry: $(find "$drive" -iname '*.lnk')"
[ -f "$drive/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tiny13 Panel (Demo).lnk" ] ||
    fail "no per-user Start-menu entry for the demo: $(find "$drive" -iname '*.lnk')"
uninstall_quietly "$userkey"
check_nothing_left
echo "installer: per-user install and uninstall"

# An upgrade: version 0.9 (the same files, signed with a throwaway certificate) in a folder of
# its own, then this version elsewhere: the old one's uninstaller removes it first.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tiny13 Panel test signing" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:test \
    -out "$work/test.p12"
export TINY13_SIGN_PKCS12=$work/test.p12 TINY13_SIGN_PASSWORD=test
cp -r "$windows/dist/tiny13-panel" "$work/old"
"$root/scripts/windows-sign" "$work/old/tiny13-panel.exe"
"$root/scripts/windows-sign" "$work/old/tarvos.dll"
makensis -V2 -DCOMPRESSOR=zlib -DVERSION=0.9 -DDIST="$work/old" -DICON="$windows/panel/icons/tiny13-panel.ico" \
    -DFILELIST="$windows/dist/uninstall-files.nsh" -DOUTFILE="$work/old-setup.exe" \
    -DSIGN="$root/scripts/windows-sign" "$root/windows/tiny13-panel.nsi" >/dev/null
unset TINY13_SIGN_PKCS12 TINY13_SIGN_PASSWORD
verify() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify" 2>&1 ||
        fail "the signature of $1 does not verify: $(tail -n 3 "$work/verify")"
}
verify "$work/old-setup.exe"
run_wine "$work/old-setup.exe" /S /AllUsers '/D=C:\Tiny13Old' || true
"$WINESERVER" -w
[ "$(regvalue "$key" DisplayVersion)" = 0.9 ] || fail "the old version did not install"
for f in tiny13-panel.exe tarvos.dll uninstall.exe; do verify "$drive/Tiny13Old/$f"; done
run_wine "$setup" /S /AllUsers '/D=C:\Tiny13New' || true
"$WINESERVER" -w
[ ! -e "$drive/Tiny13Old" ] || fail "the upgrade left the old version: $(ls "$drive/Tiny13Old")"
check_files "$drive/Tiny13New"
check_entry "$key" 'C:\Tiny13New' /AllUsers
uninstall_quietly "$key"
check_nothing_left
echo "installer: an upgrade removes the older version first; signatures verified"
echo "FIGURE windows installer test: $((SECONDS - start)) s after the prefix was made"
