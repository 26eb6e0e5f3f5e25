#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs as root in the guest, chrooted into this machine's root: the library on the kernel's
# ftdi_sio driver. WORK (read-write, shared with the host) holds guest.env with the programs'
# paths; results go to standard output (WORK/guest.log) and files in WORK.
# Every step has a time bound, so a hang fails with its name.
# Usage: in_guest.sh WORK
set -euo pipefail
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND"' ERR
work=$1
export PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
. "$work/guest.env"
export XDG_RUNTIME_DIR=/tmp/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
fail() { echo "FAIL: $*"; exit 1; }
step() { echo "== $* ($(cut -d' ' -f1 /proc/uptime) s after boot)"; }
sysfs=/sys/bus/usb-serial/devices/ttyUSB0/latency_timer

for _ in $(seq 200); do [ -e /dev/ttyUSB0 ] && break; sleep 0.05; done
[ -e /dev/ttyUSB0 ] || { dmesg | tail -20; fail "no /dev/ttyUSB0: ftdi_sio did not bind"; }
step "ftdi_sio: $(dmesg | grep -o 'Detected FT[^ ]*' | head -1), /dev/ttyUSB0"

# An ordinary user in the dialout group, as users run it. Without udev the device is root's
# alone: it gets udev's usual group and mode here, until the first unplug.
home=/tmp/home
mkdir -p "$home"
chown nobody "$home"
as_user() {
    HOME=$home setpriv --reuid=nobody --regid=nogroup \
        --groups="$(getent group dialout | cut -d: -f3)" -- "$@"
}
chgrp dialout /dev/ttyUSB0
chmod 660 /dev/ttyUSB0

# Lines of QEMU's trace so far.
controls() { wc -l <"$work/qemu-trace"; }

step "1. the panel's tick on /dev/ttyUSB0 (as a user)"
export TARVOS_COM3=/dev/ttyUSB0
c0=$(controls)
# tick_runner checks the readouts against the English ones.
as_user env LC_ALL=C.UTF-8 timeout 60 "$tick_runner" 5 >"$work/ticks-5.txt"
c1=$(controls)
as_user env LC_ALL=C.UTF-8 timeout 60 "$tick_runner" 25 >"$work/ticks-guest.txt"
c2=$(controls)
bad=$(awk '!/ ok$/ && !/^cpu / {n++} END {print n + 0}' "$work/ticks-5.txt" "$work/ticks-guest.txt")
ok=$(awk '/ ok$/ {n++} END {print n + 0}' "$work/ticks-guest.txt")
[ "$bad" -eq 0 ] && [ "$ok" -eq 25 ] || fail "ticks on the adapter: $(cat "$work/ticks-guest.txt")"
echo "30 ticks, every reply right"
# Line numbers in QEMU's trace: the host sorts the transfers by kind.
echo "$c0 $c1 $c2" >"$work/controls.txt"

# Before any unplug: QEMU's FT232 keeps its latency timer across a re-plug, a real one does not.
step "2. the latency timer (as a user)"
as_user timeout 30 "$usb_probe" latency "$sysfs" || fail "the latency timer"

# The device nodes that come back after an unplug are root's until udev runs.
step "3. unplug mid-tick, $unplug_rounds times"
if ! TARVOS_TRACE=/tmp/unplug-trace timeout 90 "$usb_probe" unplug "$unplug_rounds" "$plug" /dev/ttyUSB0 \
    2>"$work/unplug.err"; then
    cat "$work/unplug.err"
    fail "the unplug rounds"
fi
# Exactly one line of the library in each round: the device has gone, the port is closed.
awk -v rounds="$unplug_rounds" '
    /^round / { r = $2; next }
    /^tarvos: COM3 \(\/dev\/ttyUSB0\) has gone: .*; the port is closed$/ { n[r]++; next }
    { print "unexpected: " $0; bad = 1 }
    END {
        for (i = 1; i <= rounds; i++) if (n[i] != 1) { print "round " i ": " n[i] + 0 " lines about the loss"; bad = 1 }
        if (n[rounds + 1] != 0) { print "a loss after the last unplug"; bad = 1 }
        exit bad
    }' "$work/unplug.err" || fail "the library's lines about the loss: $(cat "$work/unplug.err")"
sed -n 's/^tarvos: COM3 (\/dev\/ttyUSB0) has gone: \(.*\); the port is closed$/\1/p' "$work/unplug.err" |
    sort | uniq -c | sed 's/^/noticed as: /'

step "udev for /dev/serial/by-id"
# systemd's tools refuse to act in a chroot unless told.
export SYSTEMD_IGNORE_CHROOT=1
/lib/systemd/systemd-udevd --daemon 2>/dev/null
udevadm trigger --action=add --subsystem-match=tty --subsystem-match=usb-serial
udevadm settle -t 20
byid=$(ls /dev/serial/by-id/* 2>/dev/null | head -1)
[ -n "$byid" ] || fail "udev made no /dev/serial/by-id link"
echo "$byid -> $(readlink "$byid"), $(stat -c '%U:%G %a' /dev/ttyUSB0)"

step "4. tarvos-ports and the port map (as a user)"
unset TARVOS_COM3
as_user timeout 10 "$tarvos_ports" list >"$work/ports-list.txt" || fail "tarvos-ports list failed"
cat "$work/ports-list.txt"
for want in "^/dev/ttyUSB0\$" "^  stable name: $byid\$" "^  USB: 0403:6001 " "^  driver: ftdi_sio\$" \
    "^  access: yes\$"; do
    grep -q -- "$want" "$work/ports-list.txt" || fail "tarvos-ports list shows no line matching $want"
done
as_user timeout 10 "$tarvos_ports" set 3 /dev/ttyUSB0 || fail "tarvos-ports set 3 /dev/ttyUSB0 failed"
map=$home/.config/tarvos/ports
echo "map: $(grep -v '^#' "$map")"
grep -q "^[^#]*3.*$byid" "$map" || fail "the map does not name $byid: $(cat "$map")"
if ! as_user env TARVOS_TRACE=/tmp/map-trace timeout 60 "$usb_probe" unplug "$map_rounds" "$plug" "$byid" \
    2>"$work/map.err"; then
    cat "$work/map.err"
    fail "the unplug rounds through the map"
fi
n=$(grep -c "^tarvos: COM3 ($byid) has gone: .*; the port is closed\$" "$work/map.err" || true)
[ "$n" -eq "$map_rounds" ] || fail "$n lines about the loss through the map: $(cat "$work/map.err")"
step "5. the panel under Xvfb (as a user)"
as_user timeout 90 "$(dirname "$0")/panel_in_guest.sh" "$panel" "$screenshot_check" "$logtool" \
    "$work/sim.log" "$plug" || fail "the panel on the adapter"
step "done"
