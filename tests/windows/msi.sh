#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The MSI under wine's msiexec, as Group Policy and Intune run it, in a fresh prefix, every
# command line waited for and its exit code read: an older version (packed and signed by the
# release script) and the major upgrade to this one with /qn, one entry left; the installed
# files against the zip's (so the same as the setup's), the Start-menu entries of the panel
# and the demo, the Uninstall entry's values; the installed panel against the simulator and
# the demo; removal refused while the panel runs (1603), a downgrade refused (1603), the
# setup beside the MSI refused (7); msiexec /x /qn leaving nothing.
# Usage: msi.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
. "$(dirname "$0")/deploy.sh"

msi=$windows/tiny13-panel-$version-x86_64.msi
[ -f "$msi" ] || fail "no $msi"
winmsi=$(wine_path "$msi")
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
programs="$drive/Program Files/Tiny13 Panel"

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

start_xvfb
init_wine
start=$SECONDS

# The older version, then this one over it: a major upgrade, one entry left.
pack_signed_old_version
verify "$work/old/tiny13-panel-0.9-x86_64.msi"
oldmsi=$(wine_path "$work/old/tiny13-panel-0.9-x86_64.msi")
expect_code 0 "msiexec /i of the old version" "msiexec /i \"$oldmsi\" /qn"
[ "$(regvalue "$(entries)" DisplayVersion)" = 0.9 ] || fail "the old version did not install: $(entries)"
expect_code 0 "msiexec /i of the upgrade" "msiexec /i \"$winmsi\" /qn"
[ "$(entries | wc -l)" = 1 ] || fail "not one Uninstall entry after the upgrade: $(entries)"
entry=$(entries)
echo "msi: the older version, and a major upgrade to this one (0)"

check_files "$programs"
[ "$(regvalue "$entry" DisplayVersion)" = "$version" ] || fail "DisplayVersion $(regvalue "$entry" DisplayVersion)"
[ "$(regvalue "$entry" Publisher)" = "The Tiny13 panel authors" ] || fail "Publisher $(regvalue "$entry" Publisher)"
[ "$(regvalue "$entry" InstallLocation)" = 'C:\Program Files\Tiny13 Panel\' ] ||
    fail "InstallLocation $(regvalue "$entry" InstallLocation)"
[ "$(regvalue "$entry" URLInfoAbout)" = 'C:\Program Files\Tiny13 Panel\README.txt' ] ||
    fail "URLInfoAbout $(regvalue "$entry" URLInfoAbout)"
[ "$(regvalue "$entry" HelpLink)" = 'C:\Program Files\Tiny13 Panel\README.txt' ] || fail "HelpLink $(regvalue "$entry" HelpLink)"
check_install_date "$(regvalue "$entry" InstallDate)"
[ "$(regvalue "$entry" NoModify)" = 0x1 ] && [ "$(regvalue "$entry" NoRepair)" = 0x1 ] || fail "NoModify or NoRepair"
grep -qi '^MsiExec.exe /X{' <<<"$(regvalue "$entry" UninstallString)" || fail "UninstallString $(regvalue "$entry" UninstallString)"
[ -n "$(link 'Tiny13 Panel')" ] || fail "no Start-menu entry: $(find "$drive" -iname '*.lnk')"
[ -n "$(link 'Tiny13 Panel (Demo)')" ] || fail "no Start-menu entry for the demo: $(find "$drive" -iname '*.lnk')"
echo "msi: the zip's files, the Start-menu entries, the Uninstall entry"

TINY13_WINEPREFIX=$WINEPREFIX "$here/panel.sh" "$linux" "$programs" || fail "the panel the MSI installed"
TINY13_WINEPREFIX=$WINEPREFIX "$here/demo.sh" "$linux" "$programs" "$(link 'Tiny13 Panel (Demo)')" ||
    fail "the demo from the MSI's Start-menu link"

# An older MSI over it is refused; so is the setup per machine, into the same folder.
expect_code 1603 "msiexec /i of an older version" "msiexec /i \"$oldmsi\" /qn"
[ "$(regvalue "$entry" DisplayVersion)" = "$version" ] || fail "the refused downgrade changed the install"
expect_code 7 "the setup beside the MSI" "\"$(wine_path "$windows/tiny13-panel-setup-$version-x86_64.exe")\" /S /AllUsers"
check_files "$programs"
echo "msi: a downgrade refused (1603), the per-machine setup beside it refused (7)"

# While the panel runs, msiexec /x is refused and nothing changes.
start_installed_panel "$programs"
expect_code 1603 "msiexec /x while the panel runs" "msiexec /x \"$winmsi\" /qn"
check_files "$programs"
[ -n "$(entries)" ] || fail "the refused removal removed the Uninstall entry"
stop_installed_panel
echo "msi: removal refused (1603) while the panel runs"

expect_code 0 "msiexec /x" "msiexec /x \"$winmsi\" /qn"
check_nothing_left
echo "msi: msiexec /x /qn (0) leaves nothing behind"
echo "FIGURE windows MSI test: $((SECONDS - start)) s after the prefix was made"
