#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tarvos-ports against a fixture tree of /dev and sysfs: the listing, set, unset, and bad input
# that leaves the map byte for byte as it was; maps that cannot be read, runs at the same time,
# a linked map. The fixture's adapters are links to two simulators' pseudo-terminals, so that
# they are character devices. With "access", instead: the access shown to an unprivileged user
# for a device only root may open, which needs root (for a user of its own and a root-owned
# device); otherwise it reports itself skipped.
# Usage: tarvos_ports.sh TARVOS_PORTS TINY13_SIM [access]
set -euo pipefail
ports=$1 sim=$2 mode=${3:-}
if [ "$mode" = access ] && { [ "$(id -u)" -ne 0 ] || ! command -v runuser >/dev/null || ! command -v useradd >/dev/null; }; then
    echo "SKIPPED: needs root, useradd and runuser"
    exit 77
fi
. "$(dirname "$0")/prologue.sh"
# shellcheck source=tests/simulator.sh
. "$(dirname "$0")/simulator.sh"
root=$work/root
export XDG_CONFIG_HOME=$work/config TARVOS_SYSTEM_PORTS=$work/system-ports
map=$XDG_CONFIG_HOME/tarvos/ports
unset TARVOS_COM3 TARVOS_COM4 || true

# /dev: an FTDI adapter with a stable name, an ACM device, a real UART and a placeholder.
mkdir -p "$root/dev/serial/by-id"
for d in ttyUSB0 ttyACM0; do
    start_simulator "$sim" --baud 0
    ln -s "$device" "$root/dev/$d"
done
# The UARTs stay plain files: named like ports, but no devices.
for d in ttyS0 ttyS1; do : >"$root/dev/$d"; done
ln -s ../../ttyUSB0 "$root/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
# sysfs: the USB device above the interface, each tty's driver, the UARTs' types.
usb=$root/sys/devices/pci0000:00/usb1/1-1
mkdir -p "$usb/1-1:1.0/ttyUSB0" "$usb/1-2/1-2:1.0/tty/ttyACM0" "$root/sys/bus/usb-serial/drivers/ftdi_sio" \
    "$root/sys/bus/usb/drivers/cdc_acm" "$root/sys/devices/platform/serial8250/tty/ttyS0" \
    "$root/sys/devices/platform/serial8250/tty/ttyS1" "$root/sys/class/tty" "$root/sys/bus/platform/drivers/serial8250"
printf '0403\n' >"$usb/idVendor"; printf '6001\n' >"$usb/idProduct"; printf 'FT232R USB UART\n' >"$usb/product"
printf '2341\n' >"$usb/1-2/idVendor"; printf '0043\n' >"$usb/1-2/idProduct"; printf 'Arduino Uno\n' >"$usb/1-2/product"
ln -s "$root/sys/bus/usb-serial/drivers/ftdi_sio" "$usb/1-1:1.0/ttyUSB0/driver"
ln -s "$root/sys/bus/usb/drivers/cdc_acm" "$usb/1-2/1-2:1.0/driver"
ln -s "$root/sys/bus/platform/drivers/serial8250" "$root/sys/devices/platform/serial8250/driver"
for t in ttyUSB0:"$usb/1-1:1.0/ttyUSB0" ttyACM0:"$usb/1-2/1-2:1.0" ttyS0:"$root/sys/devices/platform/serial8250" ttyS1:"$root/sys/devices/platform/serial8250"; do
    name=${t%%:*} dev=${t#*:}
    mkdir -p "$root/sys/class/tty/$name"
    ln -s "$dev" "$root/sys/class/tty/$name/device"
done
echo 4 >"$root/sys/class/tty/ttyS0/type"
echo 0 >"$root/sys/class/tty/ttyS1/type"

if [ "$mode" = access ]; then
    user=tiny13-ports-$$
    useradd --system --no-create-home --shell /usr/sbin/nologin --no-user-group --gid nogroup "$user"
    at_exit 'userdel "$user" 2>/dev/null'
    chmod 755 "$work"
    chmod -R a+rX "$root"; chmod 0600 "$(readlink "$root/dev/ttyUSB0")"
    status=0
    out=$(runuser -u "$user" -- env XDG_CONFIG_HOME="$work/none" "$ports" --root "$root" 2>&1) || status=$?
    [ "$status" -eq 0 ] || fail "the listing as an unprivileged user gave status $status: $out"
    grep -q "  access: no: only its owner 'root' may open it" <<<"$out" || fail "access not shown: $out"
    grep -qx '  access: yes' <<<"$out" && fail "a device shown as open to this user: $out"
    echo "tarvos-ports: a root-only device shown as closed to an unprivileged user"
    exit 0
fi

# set writes the stable name, into a new map.
"$ports" --root "$root" set 3 /dev/ttyUSB0 >/dev/null
grep -qx 'COM3 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0' "$map" ||
    fail "set did not write the stable name: $(cat "$map")"
# It keeps comments and other lines, and replaces the old mapping of the same number.
printf '# my adapters\nCOM3 = /dev/ttyUSB7\n\nCOM9 = /dev/gone\n' >"$map"
"$ports" --root "$root" set 3 /dev/ttyACM0 >/dev/null
[ "$(cat "$map")" = $'# my adapters\nCOM3 = /dev/ttyACM0\n\nCOM9 = /dev/gone' ] || fail "set changed more: $(cat "$map")"
# A bad line meant for the port, which keeps it from opening, is replaced too.
printf '# my adapters\nCOM3 = ttyUSB7\n\nCOM9 = /dev/gone\n' >"$map"
"$ports" --root "$root" set 3 /dev/ttyACM0 >/dev/null 2>&1
[ "$(cat "$map")" = $'# my adapters\nCOM3 = /dev/ttyACM0\n\nCOM9 = /dev/gone' ] || fail "set kept a bad line: $(cat "$map")"

out=$("$ports" --root "$root")
grep -qx '/dev/ttyUSB0' <<<"$out" || fail "no ttyUSB0 in: $out"
grep -qx '  stable name: /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0' <<<"$out" || fail "no stable name: $out"
grep -qx '  USB: 0403:6001 FT232R USB UART' <<<"$out" || fail "no USB ids: $out"
grep -qx '  driver: ftdi_sio' <<<"$out" || fail "no driver: $out"
grep -qx '  USB: 2341:0043 Arduino Uno' <<<"$out" || fail "no ACM device: $out"
grep -qx "  mapped: COM3 ($map:2)" <<<"$out" || fail "the ACM device's mapping is not shown: $out"
grep -qx '/dev/ttyS0' <<<"$out" || fail "the real UART is missing: $out"
grep -q 'ttyS1' <<<"$out" && fail "the placeholder ttyS1 is listed: $out"
grep -qx "  COM9 = /dev/gone ($map:4)" <<<"$out" || fail "the absent mapping is not listed: $out"

# sim: the board inside the library, listed as such and never as an absent device.
"$ports" --root "$root" set 5 sim >/dev/null
grep -qx 'COM5 = sim' "$map" || fail "set 5 sim: $(cat "$map")"
out=$("$ports" --root "$root")
grep -qx "COM5 = sim: the simulated board inside the serial library ($map:5)" <<<"$out" || fail "sim not listed: $out"
grep -q '  COM5 = sim' <<<"$out" && fail "sim listed as an absent device: $out"
"$ports" --root "$root" unset 5 >/dev/null

# Several at once, as an installer passes them: each checked first, all written in one change;
# one bad item and nothing is written. --dry-run says what it would write and writes nothing.
before=$(cat "$map")
out=$("$ports" --root "$root" --dry-run set "6=/dev/ttyUSB0; 7=SIM")
[ "$out" = "would write COM6 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 into $map
would write COM7 = sim into $map" ] || fail "--dry-run said: $out"
[ "$(cat "$map")" = "$before" ] || fail "--dry-run wrote the map: $(cat "$map")"
for list in "6=/dev/ttyUSB0;7=/dev/nothing" "6=/dev/ttyUSB0;6=sim" "6=/dev/ttyUSB0;COM7=sim" "6=/dev/ttyUSB0;7"; do
    status=0
    err=$("$ports" --root "$root" set "$list" 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 2 ] || fail "set '$list' gave status $status: $err"
    [ "$(cat "$map")" = "$before" ] || fail "set '$list' changed the map: $(cat "$map")"
done
"$ports" --root "$root" set "6=/dev/ttyUSB0; 7=SIM;" >/dev/null
[ "$(cat "$map")" = "$before"$'\nCOM6 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0\nCOM7 = sim' ] ||
    fail "set of a list: $(cat "$map")"
"$ports" --root "$root" unset 6 >/dev/null
"$ports" --root "$root" unset 7 >/dev/null

# unset removes the mapping and keeps the rest.
"$ports" --root "$root" unset 3 >/dev/null
[ "$(cat "$map")" = $'# my adapters\n\nCOM9 = /dev/gone' ] || fail "unset: $(cat "$map")"

# Bad input: status 2, one error line before the usage, the map untouched.
before=$(sha256sum "$map")
for args in "set 0 /dev/ttyUSB0" "set 256 /dev/ttyUSB0" "set 03 /dev/ttyUSB0" "set 3 /dev/nothing" \
            "set 3 /dev/serial" "set 3" "set 3 /dev/ttyUSB0 extra" "unset" "unset 3 4" "frobnicate" "--bogus"; do
    status=0
    # shellcheck disable=SC2086
    err=$("$ports" --root "$root" $args 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 2 ] || fail "'$args' gave status $status"
    head -n 1 <<<"$err" | grep -q '^tarvos-ports: ' || fail "'$args' said: $err"
    [ "$(sha256sum "$map")" = "$before" ] || fail "'$args' changed the map"
done
# A regular file outside /dev/serial is no serial device, nor one named like a port that
# sysfs knows; a device text that a map line would not keep as it is is refused.
echo x >"$work/plain"
for device in "$work/plain" /dev/ttyS0 $'/dev/ttyUSB0\nCOM4 = /dev/ttyACM0' '/dev/ttyUSB0 ' ' /dev/ttyUSB0' \
              $'/dev/ttyUSB0\t' $'/dev/tty\033[2JUSB0'; do
    status=0
    err=$("$ports" --root "$root" set 3 "$device" 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 2 ] || fail "the device '$device' gave status $status"
    head -n 1 <<<"$err" | grep -q '^tarvos-ports: ' || fail "'$device' said: $err"
    [ "$(sha256sum "$map")" = "$before" ] || fail "the device '$device' changed the map"
done

# A map that is there but cannot be read whole is refused and left alone, by set, unset and
# the listing, without waiting: status 1 and the reason.
unreadable() {
    local kind=$1 reason=$2 args
    for args in "set 3 /dev/ttyUSB0" "unset 9" "list"; do
        status=0
        # shellcheck disable=SC2086
        err=$(timeout 10 "${runner[@]}" "$ports" --root "$root" $args 2>&1 >/dev/null) || status=$?
        [ "$status" -eq 1 ] || fail "$kind map: '$args' gave status $status: $err"
        grep -q "$map.* cannot be read.*$reason" <<<"$err" || fail "$kind map: '$args' said: $err"
    done
}
runner=()
cp "$map" "$work/saved"
chmod 000 "$map"
if [ "$(id -u)" -eq 0 ]; then # root reads it anyway: as nobody, in a folder of nobody's
    chmod 755 "$work" "$work/config"
    chmod -R a+rX "$root"
    chown 65534:65534 "$XDG_CONFIG_HOME/tarvos"
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
unreadable "a forbidden" "Permission denied"
[ "$(stat -c %a "$map")" = 0 ] || fail "the forbidden map was replaced"
runner=()
chown "$(id -u):$(id -g)" "$XDG_CONFIG_HOME/tarvos"
rm -f "$map"
mkfifo "$map"
unreadable "a FIFO" "is a FIFO"
[ -p "$map" ] || fail "the FIFO map was replaced"
rm -f "$map"
ln -s /dev/zero "$map"
unreadable "a /dev/zero" "is a character device"
rm -f "$map"
{ cat "$work/saved"; head -c 1048576 /dev/zero | tr '\0' '#'; } >"$map"
size=$(stat -c %s "$map")
unreadable "an oversized" "larger than"
[ "$(stat -c %s "$map")" = "$size" ] || fail "the oversized map was changed"
cp "$work/saved" "$map"
[ "$(sha256sum "$map")" = "$before" ] || fail "the saved map differs"

# A map of bad lines, just under the size limit: a screenful said about it, not all of them.
{ cat "$work/saved"; yes x | head -c 1000000 || true; } >"$map"
err=$("$ports" --root "$root" 2>&1 >/dev/null) || fail "the listing failed: $(head -n 3 <<<"$err")"
[ "$(wc -l <<<"$err")" -le 21 ] || fail "the listing told $(wc -l <<<"$err") lines about the bad lines"
grep -q "more bad lines" <<<"$err" || fail "the listing did not count the rest: $(tail -n 1 <<<"$err")"
cp "$work/saved" "$map"

# Runs at the same time all count.
n=40
runs=()
for i in $(seq 1 $n); do
    "$ports" --root "$root" set "$((i + 100))" /dev/ttyACM0 >/dev/null &
    runs+=($!)
done
for p in "${runs[@]}"; do wait "$p" || fail "a concurrent run failed"; done
for i in $(seq 1 $n); do
    grep -qx "COM$((i + 100)) = /dev/ttyACM0" "$map" || fail "concurrent runs lost COM$((i + 100)): $(cat "$map")"
done
grep -qx 'COM9 = /dev/gone' "$map" || fail "concurrent runs lost the old lines: $(cat "$map")"
cp "$work/saved" "$map"

# A temporary file that an interrupted run left (PID namespaces reuse low PIDs) blocks nothing.
for p in 1 2 3; do : >"$map.tmp.$p"; done
if unshare --user --map-root-user --pid --fork true 2>/dev/null; then
    unshare --user --map-root-user --pid --fork "$ports" --root "$root" set 4 /dev/ttyACM0 >/dev/null ||
        fail "a stale temporary file blocked set"
    grep -qx 'COM4 = /dev/ttyACM0' "$map" || fail "set as PID 1 wrote nothing: $(cat "$map")"
else
    echo "note: no PID namespace here; a run as PID 1 is not tried"
fi
rm -f "$map".tmp.*
cp "$work/saved" "$map"

# A linked map stays a link; its target is written.
mv "$map" "$work/real-ports"
ln -s ../../real-ports "$map"
"$ports" --root "$root" set 3 /dev/ttyACM0 >/dev/null
[ -L "$map" ] || fail "the linked map was replaced by a file"
[ "$(cat "$work/real-ports")" = $'# my adapters\n\nCOM9 = /dev/gone\nCOM3 = /dev/ttyACM0' ] ||
    fail "the link's target: $(cat "$work/real-ports")"
rm "$map"
mv "$work/real-ports" "$map"

# unset of a mapping that only the system map has: says where it lives, makes nothing.
printf '# site\nCOM7 = /dev/ttyACM0\n' >"$TARVOS_SYSTEM_PORTS"
status=0
err=$(XDG_CONFIG_HOME=$work/fresh "$ports" --root "$root" unset 7 2>&1 >/dev/null) || status=$?
[ "$status" -eq 1 ] || fail "unset of a system mapping gave status $status"
grep -q "COM7 is not mapped in $work/fresh/tarvos/ports but in the system map $TARVOS_SYSTEM_PORTS:2" <<<"$err" ||
    fail "unset of a system mapping said: $err"
[ ! -e "$work/fresh" ] || fail "unset made $(find "$work/fresh")"
out=$(XDG_CONFIG_HOME=$work/fresh "$ports" --root "$root" unset 8)
grep -q "COM8 is not mapped in $work/fresh/tarvos/ports; nothing changed" <<<"$out" || fail "unset of nothing said: $out"
[ ! -e "$work/fresh" ] || fail "unset of nothing made $(find "$work/fresh")"
rm "$TARVOS_SYSTEM_PORTS"

echo "tarvos-ports: listing, set, unset, bad input, unreadable maps, runs at once, a linked map"
