#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The MSI under wine's msiexec, as Group Policy and Intune run it, in a fresh prefix, every
# command line waited for and its exit code read: its tables as Windows Installer and its
# validation read them (the versions of the programs and DLLs, the Start-menu component's key
# path under HKMU); an older version (packed and signed by the release script, every PE file
# it installs and its custom actions verified) in a folder of INSTALLDIR=, and the major
# upgrade to this one with /qn, which stays in that folder, one entry left; the installed files
# against the zip's (so the same as the setup's), the Start-menu entries of the panel and the
# demo, the Uninstall entry's values; the installed panel against the simulator and the demo;
# removal refused while the panel runs (1603), a downgrade refused (1603), each with its German
# message, the setup beside the MSI refused (7); msiexec /x /qn leaving nothing, the parent
# made for INSTALLDIR and Qt's file-dialog key included; an upgrade that INSTALLDIR moves to
# another folder; a table of folders with cmd's own characters, installed and removed.
# Usage: msi.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
. "$(dirname "$0")/deploy.sh"

msi=$windows/tiny13-panel-$version-x86_64.msi
[ -f "$msi" ] || fail "no $msi"
winmsi=$(wine_path "$msi")
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The Uninstall entries named "Tiny13 Panel": their keys, one a line.
entries() {
    local k
    run_wine reg.exe query "$uninstall" 2>/dev/null | tr -d '\r' | grep '{' | while IFS= read -r k; do
        [ "$(regvalue "$k" DisplayName)" = "Tiny13 Panel" ] && echo "$k"
    done
    return 0
}
# The Start-menu link named $1: the machine's Programs folder, where Windows puts a
# per-machine MSI's; wine's msiexec puts them into the user's.
link() {
    find "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs" \
        "$drive"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs \
        -maxdepth 1 -name "$1.lnk" 2>/dev/null | head -n 1
}
check_nothing_left() {
    local left
    left=$(find "$drive" -iname '*tiny13*panel*' || true)
    [ -z "$left" ] || fail "left behind: $left"
    [ -z "$(entries)" ] || fail "an Uninstall entry is still there: $(entries)"
    run_wine reg.exe query 'HKLM\Software\Tiny13 Panel' >/dev/null 2>&1 && fail "HKLM\\Software\\Tiny13 Panel is still there"
    return 0
}
# Runs msiexec line $2 with its progress window (/qb), where a launch condition that fails
# shows its message in a box (wine's msiexec writes it nowhere else): fails unless the box
# says $1 and msiexec then ends with 1603. The box is read and closed by window_text.exe.
expect_message() {
    printf '%s' "$2" >"$work/cmdline"
    run_wine "$windows/bin/run_command_line.exe" "$(wine_path "$work/cmdline")" >"$work/run" &
    local line=$!
    run_wine "$windows/bin/window_text.exe" 'Install Failed' >"$work/box" ||
        fail "no message box from $2: $(tail -n 3 "$work/stderr")"
    wait "$line" || true
    [ "$(tr -d '\r' <"$work/run" | tail -n 1)" = 1603 ] || fail "$2: exit code $(tr -d '\r' <"$work/run" | tail -n 1), not 1603"
    grep -qF "$1" "$work/box" || fail "$2 said: $(cat "$work/box")"
}
# One column of the MSI's table $1 for the row whose first column is $2 (msiinfo export's
# lines: the column names, their types, the table's key, then one row a line).
cell() {
    msiinfo export "$msi" "$1" | tr -d '\r' | awk -F'\t' -v row="$2" -v col="$3" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == col) c = i }
        NR > 3 && $1 == row { print $c }'
}

start_xvfb
init_wine
start=$SECONDS

# The tables, as a repair, an upgrade and ICE validation read them. Each program and DLL with a
# version resource has its version in the File table (its language beside), the project's own
# the project's version; the others none.
while IFS= read -r f; do
    [ "$(LC_ALL=C head -c 2 "$windows/dist/tiny13-panel/$f")" = MZ ] || continue
    row="f_$(printf '%s' "$f" | tr -c 'A-Za-z0-9' '_')"
    got=$(cell File "$row" Version)
    if wrestool -l --type=16 "$windows/dist/tiny13-panel/$f" 2>/dev/null | grep -q .; then
        strings=$(version_strings "$windows/dist/tiny13-panel/$f")
        want=$(sed -n 's/^FileVersion=//p' <<<"$strings" | tr -d ' ' | tr , .)
        ! grep -qx 'CompanyName=The Tiny13 panel authors' <<<"$strings" || want=$version.0.0
        [ "$got" = "$want" ] || fail "the File table gives $f the version \"$got\", not $want"
        [ -n "$(cell File "$row" Language)" ] || fail "the File table gives $f no language"
    else
        [ -z "$got" ] || fail "the File table gives $f, which has no version resource, the version $got"
    fi
done < <(sed 's|^\./||' "$work/zipfiles")
# The Start-menu component, in a folder that is per-user in a per-user install, keeps its key
# path under HKMU (-1; ICE38 and ICE43), not HKLM.
keypath=$(cell Component StartMenu KeyPath)
[ "$(cell Registry "$keypath" Root)" = -1 ] ||
    fail "the Start-menu component's key path $keypath lies under root $(cell Registry "$keypath" Root), not HKMU (-1)"
echo "msi: the File table's versions, the Start-menu component's key path under HKMU"

# The older version in a folder of its own, then this one over it without INSTALLDIR: a major
# upgrade into the same folder, one entry left.
pack_signed_old_version
oldmsi=$work/old/tiny13-panel-0.9-x86_64.msi
verify "$oldmsi"
msiinfo extract "$oldmsi" Binary.PanelCheck >"$work/msicheck.dll"
verify "$work/msicheck.dll"
expect_code 0 "msiexec /i of the old version" "msiexec /i \"$(wine_path "$oldmsi")\" /qn \"INSTALLDIR=C:\\Schule Alt\\Tiny13 Panel\""
[ "$(regvalue "$(entries)" DisplayVersion)" = 0.9 ] || fail "the old version did not install: $(entries)"
programs="$drive/Schule Alt/Tiny13 Panel"
verify_all "$programs" "$zip_pe"
expect_code 0 "msiexec /i of the upgrade" "msiexec /i \"$winmsi\" /qn"
[ "$(entries | wc -l)" = 1 ] || fail "not one Uninstall entry after the upgrade: $(entries)"
entry=$(entries)
[ ! -e "$drive/Program Files/Tiny13 Panel" ] || fail "the upgrade did not stay in the old version's folder"
echo "msi: the older version (every PE file signed), and a major upgrade to this one in its folder (0)"

check_files "$programs"
[ "$(regvalue "$entry" DisplayVersion)" = "$version" ] || fail "DisplayVersion $(regvalue "$entry" DisplayVersion)"
[ "$(regvalue "$entry" Publisher)" = "The Tiny13 panel authors" ] || fail "Publisher $(regvalue "$entry" Publisher)"
[ "$(regvalue "$entry" InstallLocation)" = 'C:\Schule Alt\Tiny13 Panel\' ] ||
    fail "InstallLocation $(regvalue "$entry" InstallLocation)"
[ "$(regvalue "$entry" URLInfoAbout)" = 'C:\Schule Alt\Tiny13 Panel\README.txt' ] ||
    fail "URLInfoAbout $(regvalue "$entry" URLInfoAbout)"
[ "$(regvalue "$entry" HelpLink)" = 'C:\Schule Alt\Tiny13 Panel\README.txt' ] || fail "HelpLink $(regvalue "$entry" HelpLink)"
check_install_date "$(regvalue "$entry" InstallDate)"
[ "$(regvalue "$entry" NoModify)" = 0x1 ] && [ "$(regvalue "$entry" NoRepair)" = 0x1 ] || fail "NoModify or NoRepair"
grep -qi '^MsiExec.exe /X{' <<<"$(regvalue "$entry" UninstallString)" || fail "UninstallString $(regvalue "$entry" UninstallString)"
[ -n "$(link 'Tiny13 Panel')" ] || fail "no Start-menu entry: $(find "$drive" -iname '*.lnk')"
[ -n "$(link 'Tiny13 Panel (Demo)')" ] || fail "no Start-menu entry for the demo: $(find "$drive" -iname '*.lnk')"
echo "msi: the zip's files, the Start-menu entries, the Uninstall entry"

TINY13_WINEPREFIX=$WINEPREFIX "$here/panel.sh" "$linux" "$programs" || fail "the panel the MSI installed"
TINY13_WINEPREFIX=$WINEPREFIX "$here/demo.sh" "$linux" "$programs" "$(link 'Tiny13 Panel (Demo)')" ||
    fail "the demo from the MSI's Start-menu link"

# An older MSI over it is refused, in German; so is the setup per machine, into the same folder.
expect_code 1603 "msiexec /i of an older version" "msiexec /i \"$(wine_path "$oldmsi")\" /qn"
expect_message "Eine neuere Version von Tiny13 Panel ist installiert." "msiexec /i \"$(wine_path "$oldmsi")\" /qb"
[ "$(regvalue "$entry" DisplayVersion)" = "$version" ] || fail "the refused downgrade changed the install"
expect_code 7 "the setup beside the MSI" "\"$(wine_path "$windows/tiny13-panel-setup-$version-x86_64.exe")\" /S /AllUsers"
check_files "$programs"
echo "msi: a downgrade refused (1603, in German), the per-machine setup beside it refused (7)"

# While the panel runs, msiexec /x is refused, in German, and nothing changes. A file dialog
# opened and cancelled first: Qt notes it, and the removal takes it away.
start_installed_panel "$programs"
cancel_file_dialog
expect_code 1603 "msiexec /x while the panel runs" "msiexec /x \"$winmsi\" /qn"
expect_message "Tiny13 Panel läuft noch." "msiexec /x \"$winmsi\" /qb"
check_files "$programs"
[ -n "$(entries)" ] || fail "the refused removal removed the Uninstall entry"
stop_installed_panel
echo "msi: removal refused (1603, in German) while the panel runs"

expect_code 0 "msiexec /x" "msiexec /x \"$winmsi\" /qn"
check_nothing_left
[ ! -e "$drive/Schule Alt" ] || fail "msiexec /x left the folder made for INSTALLDIR: $(find "$drive/Schule Alt")"
check_no_qt_key "msiexec /x"
echo "msi: msiexec /x /qn (0) leaves nothing behind, the parent made for INSTALLDIR and Qt's file-dialog key included"

# An upgrade that names another folder moves there: the older version goes from its own.
expect_code 0 "msiexec /i of the old version" "msiexec /i \"$(wine_path "$oldmsi")\" /qn"
[ -d "$drive/Program Files/Tiny13 Panel" ] || fail "the old version did not install into Program Files"
expect_code 0 "an upgrade into another folder" "msiexec /i \"$winmsi\" /qn \"INSTALLDIR=C:\\Schule Neu\\Tiny13 Panel\""
check_files "$drive/Schule Neu/Tiny13 Panel"
[ ! -e "$drive/Program Files/Tiny13 Panel" ] || fail "the upgrade into another folder left the old one"
[ "$(regvalue "$(entries)" InstallLocation)" = 'C:\Schule Neu\Tiny13 Panel\' ] ||
    fail "InstallLocation $(regvalue "$(entries)" InstallLocation)"
expect_code 0 "msiexec /x" "msiexec /x \"$winmsi\" /qn"
check_nothing_left
[ ! -e "$drive/Schule Neu" ] || fail "msiexec /x left the folder made for INSTALLDIR"
echo "msi: an upgrade with INSTALLDIR moves to that folder"

# Folders with cmd's own characters (and spaces at a name's end, which Windows Installer takes
# off): installed there, and removed with the parent made for them. (Wine's msiexec hangs on a
# name that ends in " .", which the setup's table has.)
while IFS='|' read -r given folder; do
    expect_code 0 "msiexec /i into $given" "msiexec /i \"$winmsi\" /qn \"INSTALLDIR=$given\""
    check_files "$drive/$folder"
    expect_code 0 "msiexec /x from $given" "msiexec /x \"$winmsi\" /qn"
    check_nothing_left
    [ ! -e "$drive/${folder%%/*}" ] || fail "msiexec /x left the folder made for $given"
done <<'FOLDERS'
C:\Physik & Technik\Tiny13 Panel|Physik & Technik/Tiny13 Panel
C:\Hoch^Tief\Tiny13 Panel|Hoch^Tief/Tiny13 Panel
C:\Kurs (neu)\Tiny13 Panel|Kurs (neu)/Tiny13 Panel
C:\100% %TEMP%\Tiny13 Panel|100% %TEMP%/Tiny13 Panel
C:\Hallo!\Tiny13 Panel|Hallo!/Tiny13 Panel
C:\Eins, Zwei\Tiny13 Panel|Eins, Zwei/Tiny13 Panel
C:\Eins; Zwei\Tiny13 Panel|Eins; Zwei/Tiny13 Panel
C:\Kurs \Tiny13 Panel |Kurs/Tiny13 Panel
FOLDERS
echo "msi: folders with & ^ ( ) % ! , ; and with spaces at a name's end installed and removed"
echo "FIGURE windows MSI test: $((SECONDS - start)) s after the prefix was made"
