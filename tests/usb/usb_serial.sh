#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The library on the kernel's own USB-serial driver: boots Debian's kernel under QEMU with an
# emulated FTDI FT232 whose other side is tiny13-sim (through usb_relay, which pulls the plug on
# request), and runs in_guest.sh there. Also runs the same tick on a host pseudo-terminal, for
# the figures beside it. Skipped where QEMU, busybox or a readable kernel is missing; any other
# failure of the guest fails the test.
# Usage: usb_serial.sh CACHE SIM RELAY PROBE TICK_RUNNER TARVOS_PORTS PANEL CHECKER LOGTOOL
#                      SYSCALL_PROBE ARTIFACTS
set -euo pipefail
cache=$1 sim=$2 relay=$3 probe=$4 tick_runner=$5 tarvos_ports=$6 panel=$7 checker=$8 logtool=$9
syscall_probe=${10} artifacts=${11}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/guest.sh"
. "$here/../simulator.sh"

skip() { echo "SKIPPED: $*"; exit 77; }
command -v qemu-system-x86_64 >/dev/null || skip "no qemu-system-x86_64 (scripts/deps test installs it)"
[ -x /bin/busybox ] || skip "no /bin/busybox (busybox-static)"
[ -n "$(guest_kernel_version)" ] || skip "no readable kernel in /boot with its modules (linux-image-amd64)"

. "$here/../prologue.sh"
at_exit 'wait 2>/dev/null'
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND" >&2' ERR
fail_details() {
    local f
    for f in guest.log console.log relay.log; do
        if [ -s "$work/$f" ]; then echo "--- $f"; tail -n 40 "$work/$f"; fi
    done
}

guest_build "$cache" || fail "cannot build the guest from the installed kernel"

# The same tick on a host pseudo-terminal, for comparison.
start_simulator "$sim"
# tick_runner checks the readouts against the English ones.
LC_ALL=C.UTF-8 TARVOS_COM3=$device "$tick_runner" 25 >"$work/ticks-host.txt" 2>&1 ||
    fail "tick_runner on a pty"
[ "$(grep -c ' ok$' "$work/ticks-host.txt")" -eq 25 ] ||
    fail "ticks on a pty: $(cat "$work/ticks-host.txt")"
kill "${pids[0]}"
pids=()

# The board, the cable and the adapter. The relay's request file lives in a folder the
# guest's ordinary user may write.
start_simulator "$sim" --log "$work/sim.log"
mkdir -m 777 "$work/plug"
"$relay" "$work/sock" "$device" "$work/plug" >"$work/relay.log" 2>&1 &
pids+=($!)
cat >"$work/guest.env" <<ENV
tick_runner=$tick_runner
usb_probe=$probe
syscall_probe=$syscall_probe
tarvos_ports=$tarvos_ports
panel=$panel
screenshot_check=$checker
logtool=$logtool
unplug_rounds=${USB_UNPLUG_ROUNDS:-20}
map_rounds=${USB_MAP_ROUNDS:-5}
plug=$work/plug
ENV
# The sanitizer build's settings and the locale reach the guest's programs too.
for v in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS LC_ALL; do
    if [ -n "${!v:-}" ]; then printf 'export %s=%q\n' "$v" "${!v}" >>"$work/guest.env"; fi
done
chmod 755 "$work"
# What lies below /tmp is hidden by the guest's own /tmp unless named.
keep=()
for f in "$here" "$sim" "$relay" "$probe" "$tick_runner" "$tarvos_ports" "$panel" "$checker" "$logtool" "$syscall_probe"; do
    f=$(readlink -f "$f")
    [[ $f == /tmp/?* ]] && keep+=("/tmp/$(cut -d/ -f3 <<<"$f")")
done
GUEST_KEEP=$(printf '%s\n' "${keep[@]}" | sort -u | paste -sd,)
export GUEST_KEEP
SECONDS=0
guest_boot "$cache" "$work" "$work/sock" "$here/in_guest.sh" \
    -trace "enable=usb_serial_*,file=$work/qemu-trace" >"$work/qemu.log" 2>&1 ||
    fail "QEMU failed ($?): $(cat "$work/qemu.log")"
took=$SECONDS
cat "$work/guest.log" 2>/dev/null || true
[ -f "$work/guest-status" ] || fail "the guest did not finish (console: $(tail -5 "$work/console.log"))"
[ "$(cat "$work/guest-status")" = 0 ] || fail "in the guest"

host=$(grep ' ok$' "$work/ticks-host.txt" | cut -d' ' -f1 | "$logtool" median)
guest=$(grep ' ok$' "$work/ticks-guest.txt" | cut -d' ' -f1 | "$logtool" median)
echo "tick median: $guest ms in the guest on ftdi_sio, $host ms on a host pty"
# The control transfers of 25 ticks less those of 5, each run with its Open COM and CLOSECOM:
# those of 20 ticks, by request (FTDI's 1 sets the modem lines, 5 reads the modem status).
read -r c0 c1 c2 <"$work/controls.txt"
awk -v c0="$c0" -v c1="$c1" -v c2="$c2" '
    /usb_serial_handle_control/ {
        request = $6; sub(/,$/, "", request)
        if (NR > c0 && NR <= c1) { short[request]++; s++ }
        if (NR > c1 && NR <= c2) { long[request]++; l++ }
    }
    END {
        printf "USB control transfers a tick: %.2f (", (l - s) / 20
        for (r in long) if (long[r] != short[r]) printf " %s: %.2f", r, (long[r] - short[r]) / 20
        printf " ); Open COM and CLOSECOM: %.2f\n", s - 5 * (l - s) / 20
    }' "$work/qemu-trace"
mkdir -p "$artifacts"
cp "$work/qemu-trace" "$artifacts/usb-qemu-trace.txt" 2>/dev/null || true
cp "$work/guest.log" "$artifacts/usb-guest.log"
cp "$work/usbmon.txt" "$artifacts/usb-usbmon.txt" 2>/dev/null || true
cp "$work/plug/panel-usb.png" "$artifacts/" 2>/dev/null || true
cp "$work/ticks-guest.txt" "$artifacts/usb-ticks-guest.txt"
cp "$work/ticks-host.txt" "$artifacts/usb-ticks-host.txt"
echo "usb_serial: passed; QEMU ran $took s"
