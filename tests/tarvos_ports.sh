#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tarvos-ports against a fixture tree of /dev and sysfs: the listing, set, unset, and bad input
# that leaves the map byte for byte as it was. Usage: tarvos_ports.sh TARVOS_PORTS
set -euo pipefail
ports=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
root=$work/root
export XDG_CONFIG_HOME=$work/config TARVOS_SYSTEM_PORTS=$work/system-ports
map=$XDG_CONFIG_HOME/tarvos/ports
unset TARVOS_COM3 TARVOS_COM4 || true

# /dev: an FTDI adapter with a stable name, an ACM device, a real UART and a placeholder.
mkdir -p "$root/dev/serial/by-id"
for d in ttyUSB0 ttyACM0 ttyS0 ttyS1; do : >"$root/dev/$d"; done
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

# set writes the stable name, into a new map.
"$ports" --root "$root" set 3 /dev/ttyUSB0 >/dev/null
grep -qx 'COM3 = /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0' "$map" ||
    fail "set did not write the stable name: $(cat "$map")"
# It keeps comments and other lines, and replaces the old mapping of the same number.
printf '# my adapters\nCOM3 = /dev/ttyUSB7\n\nCOM9 = /dev/gone\n' >"$map"
"$ports" --root "$root" set 3 /dev/ttyACM0 >/dev/null
[ "$(cat "$map")" = $'# my adapters\nCOM3 = /dev/ttyACM0\n\nCOM9 = /dev/gone' ] || fail "set changed more: $(cat "$map")"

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
# A regular file outside /dev/serial is no serial device.
echo x >"$work/plain"
status=0; "$ports" set 3 "$work/plain" 2>/dev/null || status=$?
[ "$status" -eq 2 ] || fail "a regular file was accepted"

# A device this user may not open, as an unprivileged user when we are root.
if [ "$(id -u)" -eq 0 ] && command -v runuser >/dev/null && command -v useradd >/dev/null; then
    user=tiny13-ports-$$
    useradd --system --no-create-home --shell /usr/sbin/nologin --no-user-group --gid nogroup "$user"
    chmod 755 "$work" "$work/config" 2>/dev/null || true
    chmod -R a+rX "$root"; chmod 0600 "$root/dev/ttyUSB0"
    out=$(runuser -u "$user" -- env XDG_CONFIG_HOME="$work/none" "$ports" --root "$root" 2>&1) || true
    userdel "$user"
    grep -q "  access: no: only its owner 'root' may open it" <<<"$out" || fail "access not shown: $out"
    grep -qx '  access: yes' <<<"$out" && fail "a device shown as open to this user: $out"
fi
echo "tarvos-ports: listing, set, unset and bad input on a fixture tree"
