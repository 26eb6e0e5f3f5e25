#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tarvos-ports and the kernel's console, on a fixture tree: a UART that the console uses is
# listed as not usable and cannot be mapped, whatever its file; a UART beside it can (a link to
# a simulator's pseudo-terminal, so that it is a character device).
# Usage: ports_console.sh TARVOS_PORTS TINY13_SIM
set -euo pipefail
ports=$1 sim=$2
. "$(dirname "$0")/prologue.sh"
# shellcheck source=tests/simulator.sh
. "$(dirname "$0")/simulator.sh"
root=$work/root
export XDG_CONFIG_HOME=$work/config TARVOS_SYSTEM_PORTS=$work/system-ports
map=$XDG_CONFIG_HOME/tarvos/ports

mkdir -p "$root/dev" "$root/sys/devices/platform/serial8250" "$root/sys/class/tty/console"
for d in ttyS0 ttyS1; do
    : >"$root/dev/$d"
    mkdir -p "$root/sys/class/tty/$d"
    ln -s "$root/sys/devices/platform/serial8250" "$root/sys/class/tty/$d/device"
    echo 4 >"$root/sys/class/tty/$d/type"
done
rm "$root/dev/ttyS1"
start_simulator "$sim" --baud 0
ln -s "$device" "$root/dev/ttyS1"
# console=tty0 console=ttyS0 at boot.
echo "tty0 ttyS0" >"$root/sys/class/tty/console/active"

out=$("$ports" --root "$root")
reason="is the kernel's console (/sys/class/tty/console/active), not free for a board"
block() { sed -n "\\|^/dev/$1\$|,/^  mapped:/p" <<<"$out"; }
grep -qxF "  access: no: it $reason" <<<"$(block ttyS0)" || fail "the console is not marked: $out"
grep -q "kernel's console" <<<"$(block ttyS1)" && fail "ttyS1 is marked as the console: $out"

mkdir -p "$(dirname "$map")"
printf '# mine\nCOM2 = /dev/ttyUSB0\n' >"$map"
before=$(sha256sum "$map")
status=0
err=$("$ports" --root "$root" set 1 /dev/ttyS0 2>&1 >/dev/null) || status=$?
[ "$status" -eq 2 ] || fail "set to the console gave status $status"
head -n 1 <<<"$err" | grep -qxF "tarvos-ports: /dev/ttyS0 $reason" || fail "set said: $err"
[ "$(sha256sum "$map")" = "$before" ] || fail "set to the console changed the map"
"$ports" --root "$root" set 2 /dev/ttyS1 >/dev/null || fail "ttyS1 could not be mapped"
grep -qx 'COM2 = /dev/ttyS1' "$map" || fail "ttyS1 is not mapped: $(cat "$map")"
echo "tarvos-ports: the kernel's console is listed as not usable and is not mapped"
