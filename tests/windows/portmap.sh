#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A class's port, set once, under wine in a fresh prefix: the prefix's COM5 is a
# pseudo-terminal with the simulated board behind it (wine links dosdevices\com5 to it from
# HKLM\Software\Wine\Ports), and the installed panel, started with nothing else naming a port,
# reaches it with the preset 3 through each of the three ways: the machine's map written by the
# setup's /PORTMAP=, the user's map written by tarvos-ports, the policy value where the ADMX
# template puts it (each over the one before). A bad /PORTMAP= or PORTMAP is refused before
# anything is installed (setup 8, MSI 1603); the MSI's PORTMAP writes the machine's map and keeps
# its other lines, a per-user setup's /PORTMAP= the user's. tarvos-ports list names COM5 with its friendly name from SetupAPI and says
# where each number is mapped.
# Usage: portmap.sh LINUX_BUILD WINDOWS_BUILD
set -euo pipefail
. "$(dirname "$0")/deploy.sh"
. "$here/../simulator.sh"
logtool=$linux/bin/logtool

setup=$windows/tiny13-panel-setup-$version-x86_64.exe
msi=$windows/tiny13-panel-$version-x86_64.msi
[ -f "$setup" ] && [ -f "$msi" ] || fail "no $setup or $msi"
winsetup=$(wine_path "$setup")
winmsi=$(wine_path "$msi")
programs="$drive/Program Files/Tiny13 Panel"
machine_map="$drive/ProgramData/tarvos/ports.txt"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel'

# The map file $1 holds exactly the lines after it.
check_map() {
    local file=$1
    shift
    [ -f "$file" ] || fail "no map $file"
    [ "$(cat "$file")" = "$(printf '%s\n' "$@")" ] || fail "the map $file holds: $(cat "$file")"
}
# Starts the installed panel (no TARVOS_COM3: only the maps and the policy name COM3), presses
# "Open COM" with the preset 3, and fails unless the board behind COM5 is started and ticked;
# $1 says through which way. Then closes the panel, which lets go of COM5.
reaches_com5() {
    local way=$1 starts ticks
    starts=$(("$("$logtool" events "$log" | grep -cx start || true)" + 1))
    ticks=$(("$("$logtool" events "$log" | grep -cx 'in 0x38' || true)" + 1))
    "$WINE" "$programs/tiny13-panel.exe" >/dev/null 2>>"$work/panel.err" &
    panel=$!
    pids+=("$panel")
    press_open_com || fail "$way: the panel's window did not appear"
    "$logtool" wait "$log" start "$starts" 20000 && "$logtool" wait "$log" "in 0x38" "$ticks" 10000 ||
        fail "$way: the panel did not reach the board at COM5; the library said: $(grep 'tarvos:' "$work/panel.err" | tail -n 3)"
    close_window "$panel" 20 "the panel" "$work/panel.err"
    "$logtool" wait "$log" hangup "$starts" 10000 || fail "$way: COM5 was not let go"
    echo "portmap: the installed panel with 3 in its box reached COM5 through $way"
}
# The installed tarvos-ports with the arguments given; its output on standard output.
ports() {
    run_wine "$programs/tarvos-ports.exe" "$@" | tr -d '\r'
}

start_xvfb
init_wine
start=$SECONDS
log=$work/sim.log
start_simulator "$linux/bin/tiny13-sim" --log "$log"
run_wine reg.exe add 'HKLM\Software\Wine\Ports' /v COM5 /d "$device" /f >/dev/null
# Wine makes its COM ports when it starts.
"$WINESERVER" -k 2>/dev/null || true
"$WINESERVER" -w 2>/dev/null || true
run_wine reg.exe query 'HKLM\HARDWARE\DEVICEMAP\SERIALCOMM' >/dev/null
[ "$(readlink "$WINEPREFIX/dosdevices/com5")" = "$device" ] ||
    fail "wine's COM5 is not the simulator's pseudo-terminal: $(ls -l "$WINEPREFIX/dosdevices")"
start_window_manager
pids+=("$WM_PID")

# A /PORTMAP= whose device is no port here, or that is no list: refused (8), nothing installed.
for option in '/PORTMAP=3=/dev/ttyUSB0' '"/PORTMAP=3=COM5;COM6"'; do
    expect_code 8 "the setup with $option" "\"$winsetup\" /S /AllUsers $option"
    [ ! -e "$programs" ] || fail "the setup with $option installed"
    [ ! -e "$machine_map" ] || fail "the setup with $option wrote the map: $(cat "$machine_map")"
done
echo "portmap: a bad /PORTMAP= is refused (8) before anything is installed"

# The machine's map, from the setup (quoted whole, as tools write it).
expect_code 0 "the setup with /PORTMAP=" "\"$winsetup\" /S /AllUsers \"/PORTMAP=3=COM5;4=sim\""
check_files "$programs" ./uninstall.exe
check_map "$machine_map" 'COM3 = COM5' 'COM4 = sim'
reaches_com5 "the machine's map (the setup's /PORTMAP=)"

# The user's map over the machine's: the machine's now names another port.
ports --system set 3 COM9 >/dev/null
check_map "$machine_map" 'COM3 = COM9' 'COM4 = sim'
out=$(ports set 3 com5)
user_map=$(find "$drive/users" -path '*/AppData/Roaming/tarvos/ports.txt' | head -n 1)
check_map "$user_map" 'COM3 = COM5'
grep -q '^COM3 = COM5 (in C:\\users\\.*\\AppData\\Roaming\\tarvos\\ports.txt)$' <<<"$out" || fail "set said: $out"
reaches_com5 "the user's map"

# The policy over both, where the ADMX template says Group Policy writes it.
admx=$programs/policies/tiny13-panel.admx
policy_key=$(xmllint --xpath 'string(//*[local-name()="policy"][@name="Ports"]/@key)' "$admx")
policy_value=$(xmllint --xpath 'string(//*[local-name()="policy"][@name="Ports"]//*[local-name()="multiText"]/@valueName)' "$admx")
[ "$(xmllint --xpath 'string(//*[local-name()="policy"][@name="Ports"]/@class)' "$admx")" = Machine ] ||
    fail "the policy is not the machine's"
ports set 3 COM9 >/dev/null
run_wine reg.exe add "HKLM\\$policy_key" /v "$policy_value" /t REG_MULTI_SZ /d '# Raum 104\0COM3 = COM5' /f >/dev/null
reaches_com5 "the policy"

# What tarvos-ports shows: COM5 by its friendly name, and where each number leads.
run_wine "$windows/bin/fake_port.exe" COM5 "USB Serial Port (COM5)" 'FTDIBUS\VID_0403+PID_6001+A50285BIA' FTDIBUS ||
    fail "the port's device could not be made: $(tail -n 3 "$work/stderr")"
out=$(ports list)
grep -A4 -x 'COM5' <<<"$out" >"$work/com5"
for want in '  name: USB Serial Port (COM5)' '  USB: 0403:6001' '  driver: FTDIBUS' \
    "  mapped: COM3 (HKLM\\$policy_key\\$policy_value:2)"; do
    grep -qxF -- "$want" "$work/com5" || fail "tarvos-ports list lacks '$want': $out"
done
grep -qx '  COM3 = COM9 (C:\\users\\.*\\ports.txt:1)' <<<"$out" || fail "the user's absent COM9 not shown: $out"
grep -qxF 'COM4 = sim: the simulated board inside the serial library (C:\ProgramData\tarvos\ports.txt:2)' <<<"$out" ||
    fail "the machine's sim not shown: $out"
echo "portmap: tarvos-ports list names COM5 \"USB Serial Port (COM5)\" and where each number leads"
run_wine reg.exe delete "HKLM\\$policy_key" /f >/dev/null
ports unset 3 >/dev/null
uninstall_command=$(regvalue "$key" QuietUninstallString)
expect_code 0 "the quiet uninstall" "$uninstall_command"
# The machine's map is IT's setting, as /etc/tarvos/ports is on Linux: it stays.
check_map "$machine_map" 'COM3 = COM9' 'COM4 = sim'

# The MSI: a bad PORTMAP refused (1603) before anything is installed; a good one written into
# the machine's map, its other lines kept, and the panel reaches COM5 through it.
expect_code 1603 "msiexec with a bad PORTMAP" \
    "msiexec /i \"$winmsi\" /qn /l*v \"$(wine_path "$work/bad.log")\" PORTMAP=3=LPT1"
[ ! -e "$programs" ] || fail "the MSI with a bad PORTMAP installed"
# Refused by its launch condition, before any file or the map is touched; the log says why.
tr -d '\r' <"$work/bad.log" >"$work/bad.txt"
grep -qF 'Tiny13 Panel: PORTMAP: "3=LPT1": the device of COM3 must be a COM port' "$work/bad.txt" ||
    fail "the log does not say why PORTMAP was refused: $(grep -i portmap "$work/bad.txt" | tail -n 5)"
grep -Eq 'Action start .*: (InstallFiles|WritePortMap)\.' "$work/bad.txt" &&
    fail "the MSI with a bad PORTMAP went on to install: $(grep 'Action start' "$work/bad.txt" | tail -n 3)"
check_map "$machine_map" 'COM3 = COM9' 'COM4 = sim'
expect_code 0 "msiexec with PORTMAP" "msiexec /i \"$winmsi\" /qn \"PORTMAP=3=COM5; 7=COM12\""
check_map "$machine_map" 'COM3 = COM5' 'COM4 = sim' 'COM7 = COM12'
reaches_com5 "the machine's map (the MSI's PORTMAP)"
expect_code 0 "msiexec /x" "msiexec /x \"$winmsi\" /qn"

# Per user, without an administrator's rights, the setup writes the installing user's map.
expect_code 0 "the per-user setup with /PORTMAP=" "\"$winsetup\" /S /CurrentUser /PORTMAP=3=COM6"
check_map "$user_map" 'COM3 = COM6'
check_map "$machine_map" 'COM3 = COM5' 'COM4 = sim' 'COM7 = COM12'
expect_code 0 "the per-user quiet uninstall" \
    "$(regvalue 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tiny13Panel' QuietUninstallString)"
echo "portmap: the MSI's PORTMAP refused when bad, written into the machine's map when good; a per-user setup's into the user's"
stop_simulator || exit 1
echo "FIGURE windows port map test: $((SECONDS - start)) s after the prefix was made"
