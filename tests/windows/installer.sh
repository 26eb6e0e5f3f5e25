#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows setup under wine, as IT deploys it, in a fresh prefix, every command line run as
# a deployment tool runs it (waited for, its exit code read): the setup and its uninstaller
# asking for no raised rights at start; a silent per-machine install by an administrator whose
# rights UAC holds back, through a raised copy of the setup (files, Start-menu entries, the
# Uninstall entry), a per-user setup beside it refused, the installed panel's window against
# the simulator (panel.sh) and its demo, setup and quiet uninstall refused while the panel runs
# (exit code 2, through the raised copies), a quiet uninstall that returns only when done and
# leaves nothing behind, Qt's file-dialog key included; a folder given quoted ("/D=...", as
# tools quote), its parent made for it removed again, one that was there kept, one that is no
# full path refused; a table of folders with cmd's own characters, spaces and dots at a name's
# end, each installed and quietly removed, and a % refused; the quiet uninstall passing on its
# uninstaller's exit code 1; a per-user install that starts no raised copy, removed by its plain
# uninstaller, whose copy in %TEMP% goes too; an upgrade over an older version packed by the
# release script and signed with a throwaway certificate (every PE file of the zip, of the
# installed folder and the setup verified), and a downgrade refused unless asked.
# Usage: installer.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
. "$(dirname "$0")/deploy.sh"

setup=$windows/tiny13-panel-setup-$version-x86_64.exe
[ -f "$setup" ] || fail "no $setup"
winsetup=$(wine_path "$setup")
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel'
userkey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel'

# The Uninstall entry under key $1 for folder $2 (a Windows path) and install mode $3.
check_entry() {
    [ "$(regvalue "$1" DisplayName)" = "Tiny13 Panel" ] || fail "DisplayName: $(regvalue "$1" DisplayName)"
    [ "$(regvalue "$1" DisplayVersion)" = "$version" ] || fail "DisplayVersion $(regvalue "$1" DisplayVersion)"
    [ "$(regvalue "$1" Publisher)" = "The Tiny13 panel authors" ] || fail "Publisher $(regvalue "$1" Publisher)"
    [ "$(regvalue "$1" DisplayIcon)" = "$2\\tiny13-panel.exe,0" ] || fail "DisplayIcon $(regvalue "$1" DisplayIcon)"
    [ "$(regvalue "$1" InstallLocation)" = "$2" ] || fail "InstallLocation $(regvalue "$1" InstallLocation)"
    [ "$(regvalue "$1" URLInfoAbout)" = "$2\\README.txt" ] || fail "URLInfoAbout $(regvalue "$1" URLInfoAbout)"
    [ "$(regvalue "$1" HelpLink)" = "$2\\README.txt" ] || fail "HelpLink $(regvalue "$1" HelpLink)"
    check_install_date "$(regvalue "$1" InstallDate)"
    [ "$(regvalue "$1" UninstallString)" = "\"$2\\uninstall.exe\" $3" ] || fail "UninstallString $(regvalue "$1" UninstallString)"
    # Run in place, and waited for: what it does is tested by running it.
    grep -qF "\"$2\\uninstall.exe\" $3 /S _?=" <<<"$(regvalue "$1" QuietUninstallString)" ||
        fail "QuietUninstallString $(regvalue "$1" QuietUninstallString)"
    local size
    size=$(regvalue "$1" EstimatedSize)
    # In KB: about the unpacked zip's 26 MB.
    [ $((size)) -gt 10000 ] && [ $((size)) -lt 60000 ] || fail "EstimatedSize $size"
}
# Runs the quiet uninstall string of key $1 as a deployment tool does (with --limited first, as
# an administrator whose rights UAC holds back): exit code 0, and when it returns, nothing is
# left (no waiting for a copy in %TEMP%).
uninstall_quietly() {
    local command options=()
    [ "$1" != --limited ] || { options=(--limited); shift; }
    command=$(regvalue "$1" QuietUninstallString)
    [ -n "$command" ] || fail "no QuietUninstallString under $1"
    expect_code "${options[@]}" 0 "the quiet uninstall" "$command"
    check_nothing_left
}
# Nothing of the panel is left in the prefix: no folder, no shortcut, no entry, no copy of the
# uninstaller in %TEMP%.
check_nothing_left() {
    local left
    # The panel's names ("Tiny13 Panel", tiny13-panel.exe), not the account's: a user may be
    # called tiny13-test, and wine names the profile folder after it.
    left=$(find "$drive" -iname '*tiny13*panel*' -o -path "$drive/users/*/Temp/~nsu*" || true)
    [ -z "$left" ] || fail "left behind: $left"
    run_wine reg.exe query "$key" >/dev/null 2>&1 && fail "the Uninstall entry is still there"
    run_wine reg.exe query "$userkey" >/dev/null 2>&1 && fail "the per-user Uninstall entry is still there"
    return 0
}

start_xvfb
init_wine
start=$SECONDS

# No UAC prompt at start ("highestAvailable" would raise one for /CurrentUser too); only the
# per-machine install raises its rights, through a copy of itself.
[ "$(execution_level "$setup")" = asInvoker ] || fail "the setup asks for $(execution_level "$setup")"

# Per machine, silently, as IT deploys it, here by an administrator whose rights UAC holds back
# (under wine the raised copy gets no more rights, which wine does not check).
expect_code --limited 0 "the per-machine setup" "\"$winsetup\" /S /AllUsers"
[ "$(started "${setup##*/}")" = 2 ] || fail "the per-machine setup started no raised copy: $(cat "$work/started")"
programs="$drive/Program Files/Tiny13 Panel"
check_files "$programs" ./uninstall.exe
[ "$(execution_level "$programs/uninstall.exe")" = asInvoker ] ||
    fail "the uninstaller asks for $(execution_level "$programs/uninstall.exe")"
check_entry "$key" 'C:\Program Files\Tiny13 Panel' /AllUsers
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
[ -f "$menu/Tiny13 Panel.lnk" ] || fail "no Start-menu entry: $(find "$drive" -iname '*.lnk')"
[ -f "$menu/Tiny13 Panel (Demo).lnk" ] || fail "no Start-menu entry for the demo: $(find "$drive" -iname '*.lnk')"
echo "installer: per-machine install through a raised copy, files, Start-menu entries and Uninstall entry"

# A per-user setup beside it would make a second "Tiny13 Panel": at /S, refused with code 4.
expect_code 4 "a per-user setup beside the per-machine install" "\"$winsetup\" /S /CurrentUser"
[ -z "$(find "$drive/users" -ipath '*/Programs/Tiny13 Panel*')" ] || fail "the refused per-user setup installed"
run_wine reg.exe query "$userkey" >/dev/null 2>&1 && fail "the refused per-user setup wrote its entry"
echo "installer: a per-user setup beside the per-machine install is refused (4)"

# The installed panel, in a real window, against the simulator.
TINY13_WINEPREFIX=$WINEPREFIX "$here/panel.sh" "$linux" "$programs" || fail "the installed panel"
TINY13_WINEPREFIX=$WINEPREFIX "$here/demo.sh" "$linux" "$programs" "$menu/Tiny13 Panel (Demo).lnk" ||
    fail "the demo from its Start-menu link"

# While the panel runs, setup and quiet uninstall are refused with code 2, also through their
# raised copies, and nothing changes. A file dialog opened and cancelled first: Qt notes it.
start_installed_panel "$programs"
cancel_file_dialog
expect_code --limited 2 "the quiet uninstall while the panel runs" "$(regvalue "$key" QuietUninstallString)"
[ "$(started uninstall.exe)" = 2 ] || fail "the per-machine uninstall started no raised copy: $(cat "$work/started")"
expect_code --limited 2 "the setup while the panel runs" "\"$winsetup\" /S /AllUsers"
check_files "$programs" ./uninstall.exe
[ -n "$(regvalue "$key" DisplayName)" ] || fail "the refused uninstall removed the Uninstall entry"
stop_installed_panel
echo "installer: setup and uninstall refused (2) while the panel runs"

uninstall_quietly "$key"
check_no_qt_key "the uninstall"
echo "installer: the quiet uninstall returns when done (0) and leaves nothing behind, Qt's file-dialog key included"

# A folder with spaces, written as tools that quote every argument write it, and as NSIS's own
# /D= with quotes around the folder: installed there, and the parent made for it goes too.
for option in '"/D=C:\Schule Neu\Tiny13 Panel"' '/D="C:\Schule Neu\Tiny13 Panel"'; do
    expect_code 0 "the setup with $option" "\"$winsetup\" /S /AllUsers $option"
    check_files "$drive/Schule Neu/Tiny13 Panel" ./uninstall.exe
    [ ! -e "$programs" ] || fail "with $option the setup installed into Program Files"
    check_entry "$key" 'C:\Schule Neu\Tiny13 Panel' /AllUsers
    uninstall_quietly "$key"
    [ ! -e "$drive/Schule Neu" ] || fail "the uninstall left the folder made for $option"
done
# A parent that was there before stays; a folder that is no full path is refused (6).
mkdir -p "$drive/Vorhanden"
expect_code 0 "the setup into an existing folder" "\"$winsetup\" /S /AllUsers /D=C:\\Vorhanden\\Tiny13 Panel"
uninstall_quietly "$key"
[ -d "$drive/Vorhanden" ] || fail "the uninstall removed a folder the setup did not make"
rmdir "$drive/Vorhanden"
expect_code 6 "the setup with a relative folder" "\"$winsetup\" /S /AllUsers \"/D=Tiny13 Panel\""
check_nothing_left
echo "installer: a quoted /D= folder, its new parent removed, an old one kept, a relative one refused (6)"

# Folders with each of cmd's own characters (the quiet uninstall runs through cmd.exe), and
# with spaces and dots at the end of a name, which Windows takes off when it makes a folder:
# installed where Windows puts them, and quietly removed, the parent made for them too. The
# first also with a stand-in for the uninstaller that reports 1 (cancelled): the quiet
# uninstall passes that on and removes nothing.
first=yes
while IFS='|' read -r given folder; do
    expect_code 0 "the setup into $given" "\"$winsetup\" /S /AllUsers \"/D=$given\""
    check_files "$drive/$folder" ./uninstall.exe
    check_entry "$key" "C:\\${folder//\//\\}" /AllUsers
    if [ -n "$first" ]; then
        mv "$drive/$folder/uninstall.exe" "$work/uninstall.exe"
        cp "$windows/bin/exit_with.exe" "$drive/$folder/uninstall.exe"
        TINY13_EXIT_CODE=1 expect_code 1 "the quiet uninstall whose uninstaller reports 1" \
            "$(regvalue "$key" QuietUninstallString)"
        [ -f "$drive/$folder/uninstall.exe" ] && [ -n "$(regvalue "$key" DisplayName)" ] ||
            fail "the quiet uninstall removed things after its uninstaller reported 1"
        mv -f "$work/uninstall.exe" "$drive/$folder/uninstall.exe"
        first=
    fi
    uninstall_quietly "$key"
    [ ! -e "$drive/${folder%%/*}" ] || fail "the uninstall left the folder made for $given"
done <<'FOLDERS'
C:\Physik & Technik\Tiny13 Panel|Physik & Technik/Tiny13 Panel
C:\Hoch^Tief\Tiny13 Panel|Hoch^Tief/Tiny13 Panel
C:\Kurs (neu)\Tiny13 Panel|Kurs (neu)/Tiny13 Panel
C:\Hallo!\Tiny13 Panel|Hallo!/Tiny13 Panel
C:\Eins, Zwei\Tiny13 Panel|Eins, Zwei/Tiny13 Panel
C:\Eins; Zwei\Tiny13 Panel|Eins; Zwei/Tiny13 Panel
C:\Kurs . \Tiny13 Panel |Kurs/Tiny13 Panel
FOLDERS
# cmd has no escape for % on its command line (%TEMP% would be read as the variable): refused.
expect_code 6 "the setup into a folder with %" "\"$winsetup\" /S /AllUsers \"/D=C:\\100% %TEMP%\\Tiny13 Panel\""
check_nothing_left
[ -z "$(find "$drive" -maxdepth 1 -name '100*')" ] || fail "the refused setup made a folder"
echo "installer: folders with & ^ ( ) ! , ; and with spaces and dots at a name's end installed and quietly removed, a % refused (6), the code 1 passed on"

# Per user, without the machine's folders, and without raised rights: by an administrator whose
# rights UAC holds back (Intune's user context, winget --scope user) no raised copy starts.
# Removed by the plain uninstall string, as "Apps & features" starts it: NSIS's copy in %TEMP%
# does the work and then goes too.
expect_code --limited 0 "the per-user setup" "\"$winsetup\" /S /CurrentUser"
[ "$(started "${setup##*/}")" = 1 ] || fail "the per-user setup started a raised copy: $(cat "$work/started")"
userprograms=$(find "$drive/users" -maxdepth 5 -type d -path '*/AppData/Local/Programs/Tiny13 Panel' | head -n 1)
check_files "$userprograms" ./uninstall.exe
[ ! -e "$programs" ] || fail "the per-user install wrote into Program Files"
run_wine reg.exe query "$key" >/dev/null 2>&1 && fail "the per-user install wrote the machine's Uninstall entry"
user=$(basename "$(dirname "$(dirname "$(dirname "$(dirname "$userprograms")")")")")
check_entry "$userkey" "C:\\users\\$user\\AppData\\Local\\Programs\\Tiny13 Panel" /CurrentUser
usermenu="$drive/users/$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
[ -f "$usermenu/Tiny13 Panel.lnk" ] || fail "no per-user Start-menu entry: $(find "$drive" -iname '*.lnk')"
[ -f "$usermenu/Tiny13 Panel (Demo).lnk" ] ||
    fail "no per-user Start-menu entry for the demo: $(find "$drive" -iname '*.lnk')"
expect_code 0 "the plain uninstall string" "$(regvalue "$userkey" UninstallString) /S"
deadline=$((SECONDS + 60))
until [ -z "$(find "$drive" -iname '*tiny13*panel*' -o -path "$drive/users/*/Temp/~nsu*")" ]; do
    [ "$SECONDS" -lt "$deadline" ] || break
    sleep 0.5
done
check_nothing_left
echo "installer: per-user install without raised rights, and its plain uninstall with its copy in %TEMP% removed"

# An upgrade: version 0.9, packed and signed by the release's own script, in a folder of its
# own, then this version elsewhere: the old one's uninstaller removes it first.
pack_signed_old_version
verify "$work/old/tiny13-panel-setup-0.9-x86_64.exe"
unzip -q "$work/old/tiny13-panel-windows-x86_64.zip" -d "$work/oldzip"
verify_all "$work/oldzip" "$zip_pe"
oldsetup=$(wine_path "$work/old/tiny13-panel-setup-0.9-x86_64.exe")
expect_code 0 "the old version's setup" "\"$oldsetup\" /S /AllUsers /D=C:\\Tiny13Old"
[ "$(regvalue "$key" DisplayVersion)" = 0.9 ] || fail "the old version did not install"
verify_all "$drive/Tiny13Old" "$((zip_pe + 1))"
expect_code 0 "the upgrade" "\"$winsetup\" /S /AllUsers /D=C:\\Tiny13New"
[ ! -e "$drive/Tiny13Old" ] || fail "the upgrade left the old version: $(ls "$drive/Tiny13Old")"
check_files "$drive/Tiny13New" ./uninstall.exe
check_entry "$key" 'C:\Tiny13New' /AllUsers
echo "installer: an upgrade removes the older version first; every signature verified"

# A downgrade only when asked for: at /S refused (5) and the newer one kept; with /AllowDowngrade done.
expect_code 5 "a downgrade at /S" "\"$oldsetup\" /S /AllUsers"
[ "$(regvalue "$key" DisplayVersion)" = "$version" ] || fail "the refused downgrade changed the install"
check_files "$drive/Tiny13New" ./uninstall.exe
expect_code 0 "a downgrade with /AllowDowngrade" "\"$oldsetup\" /S /AllUsers /AllowDowngrade"
[ "$(regvalue "$key" DisplayVersion)" = 0.9 ] || fail "/AllowDowngrade did not install the older version"
check_files "$drive/$(regvalue "$key" InstallLocation | sed 's/^C:.//; s|\\|/|g')" ./uninstall.exe
uninstall_quietly "$key"
echo "installer: a downgrade is refused (5) unless /AllowDowngrade"
echo "FIGURE windows installer test: $((SECONDS - start)) s after the prefix was made"
