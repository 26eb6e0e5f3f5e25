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
# The host's folders above WORK may be closed to others (a test account's session is 0700):
# the guest's ordinary user reaches WORK (the relay's folder, the board's log) through a mount
# of its own.
userwork=/tmp/work
mkdir -p "$userwork"
mount --bind "$work" "$userwork"
plug=$userwork/plug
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

step "2. the modem lines and bytes that reach the adapter (usbmon, as a user)"
# The driver's requests to the chip in the order it sends them: FTDI's request 1 sets the
# modem lines (the high byte of its value says which: 1 DTR, 2 RTS; the low byte their level),
# a bulk transfer carries the bytes out. The probe runs the opening sequence, five ticks and
# PWM 100.
mount -t debugfs debugfs /sys/kernel/debug 2>/dev/null || true
mon=/sys/kernel/debug/usb/usbmon/0u
[ -r "$mon" ] || fail "no usbmon: $mon is missing"
cat "$mon" >"$work/usbmon.txt" &
mon_pid=$!
# Events before the reader has $mon itself open are lost.
opened() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q "$2"; }
for _ in $(seq 100); do opened "$mon_pid" "$mon" && break; sleep 0.02; done
out=$(as_user timeout 30 "$syscall_probe") || fail "syscall_probe on the adapter: $out"
# The reader may lag behind; with the port closed nothing more comes, so its file stops growing.
size=-1
for _ in $(seq 30); do
    new=$(stat -c %s "$work/usbmon.txt")
    [ "$new" = "$size" ] && break
    size=$new
    sleep 0.3
done
kill "$mon_pid"
wire=$(awk '
    $3 != "S" { next }
    $4 ~ /^Co:/ && $5 == "s" && $6 == "40" && $7 == "01" {
        which = substr($8, 1, 2); level = substr($8, 3, 2)
        if (which == "01" || which == "03") printf "DTR%s ", (level == "01" || level == "03") ? "+" : "-"
        if (which == "02" || which == "03") printf "RTS%s ", (level == "02" || level == "03") ? "+" : "-"
    }
    $4 ~ /^Bo:/ {
        for (i = 1; i <= NF && $i != "="; i++) {}
        for (i++; i <= NF; i++) for (j = 1; j < length($i); j += 2) printf "%s ", substr($i, j, 2)
    }' "$work/usbmon.txt")
echo "on the adapter: $wire"
# The DTR pulse off then on and RTS on before the start bytes; RTS on for ADC2 (56) and ADC3
# (57), off for freq (249, twice) in each tick; on for PWM (64) and its setting.
tick="RTS+ 38 39 RTS- f9 f9"
want="DTR- DTR+ RTS+ 11 01 12 38 39 RTS- f9 f9 $tick $tick $tick $tick RTS+ 40 64"
[[ " $wire " == *" $want "* ]] ||
    fail "the adapter was not asked for '$want' (the DTR pulse off then on, RTS on for ADC2, ADC3 and PWM, off for freq): $wire"

step "3. the exclusive open, released at CLOSECOM and at exit (as users)"
# A holder of root's, which the user's library cannot see (a modem manager probing the port, a
# root shell), keeps the terminal open past the library's own close, and with it the exclusive
# flag the library set: only the library's release lets another user in. Another ordinary
# user, also in dialout, tries to open the device between the probe's steps.
sleep 300 <>/dev/ttyUSB0 &
holder=$!
for _ in $(seq 100); do opened "$holder" ttyUSB0 && break; sleep 0.02; done
other_opens() {
    setpriv --reuid=daemon --regid=nogroup --groups="$(getent group dialout | cut -d: -f3)" -- \
        timeout 10 sh -c 'exec 3<>/dev/ttyUSB0' 2>&1
}
coproc probe { as_user timeout 60 "$usb_probe" exclusive 2>&1; }
# bash forgets a coprocess's descriptors and process id once it ends.
probe_pid=$probe_PID
exec 5<&"${probe[0]}" 6>&"${probe[1]}"
reached() {
    local line
    read -r -t 30 line <&5 || fail "usb_probe exclusive ended before '$1'"
    [ "$line" = "$1" ] || fail "usb_probe exclusive: $line"
}
reached open
! why=$(other_opens) || fail "another user opened /dev/ttyUSB0 while COM3 was open: no exclusive open"
echo "while COM3 is open, another user is refused: $why"
echo >&6
reached closed
why=$(other_opens) ||
    fail "after CLOSECOM another user cannot open /dev/ttyUSB0 ($why): the exclusive open was not released"
echo >&6
reached "open again"
echo >&6
exec 6>&-
wait "$probe_pid" || fail "usb_probe exclusive exited with status $?"
why=$(other_opens) ||
    fail "after the library's process ended with COM3 open, another user cannot open /dev/ttyUSB0 ($why): the exclusive open outlived it"
exec 5<&-
kill "$holder"
wait "$holder" 2>/dev/null || true
echo "another user opens the port after CLOSECOM and after the exit of a process that kept it open; a second Open COM works"

# Before any unplug: QEMU's FT232 keeps its latency timer across a re-plug, a real one does not.
step "4. the latency timer (as a user)"
as_user timeout 30 "$usb_probe" latency "$sysfs" || fail "the latency timer"

# The device nodes that come back after an unplug are root's until udev runs.
step "5. unplug mid-tick, $unplug_rounds times"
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

step "6. tarvos-ports and the port maps (root, then as a user)"
unset TARVOS_COM3
# The system map as root writes it under a umask that would keep it from everyone else: the
# ordinary user's library must still read it and reach the adapter through it. (The host's
# /etc is read-only here.)
export TARVOS_SYSTEM_PORTS=/tmp/etc-tarvos/ports
(umask 077 && timeout 10 "$tarvos_ports" --system set 3 /dev/ttyUSB0 >/dev/null) ||
    fail "tarvos-ports --system set 3 /dev/ttyUSB0 failed"
as_user env LC_ALL=C.UTF-8 timeout 30 "$tick_runner" 1 >"$work/ticks-system-map.txt" 2>&1 || true
grep -q ' ok$' "$work/ticks-system-map.txt" ||
    fail "the user's COM3 through the system map (mode $(stat -c %a "$TARVOS_SYSTEM_PORTS"), folder $(stat -c %a "${TARVOS_SYSTEM_PORTS%/*}")): $(cat "$work/ticks-system-map.txt")"
echo "system map: $(stat -c %a "$TARVOS_SYSTEM_PORTS"), read by the user, a right tick through it"
unset TARVOS_SYSTEM_PORTS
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
step "7. the panel under Xvfb (as a user)"
as_user timeout 90 "$(dirname "$0")/panel_in_guest.sh" "$panel" "$screenshot_check" "$logtool" \
    "$userwork/sim.log" "$plug" || fail "the panel on the adapter"
step "done"
