#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What OPENCOM touches on its way, seen under strace: the scan for other holders of the device
# reads the links of their descriptors and never stat()s through one (a file on a stuck FUSE or
# NFS mount would block it for good), and a character device that is no terminal is refused
# without being opened. Usage: device_checks.sh PROBE SIM
set -euo pipefail
probe=$1 sim=$2
. "$(dirname "$0")/prologue.sh"
. "$(dirname "$0")/simulator.sh"
start_simulator "$sim"
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset TARVOS_TRACE || true

# A process of this user with a file open outside /dev, as every desktop has many.
: >"$work/held-file"
sleep 60 3<"$work/held-file" &
holder=$!
pids+=("$holder")
for _ in $(seq 50); do [ -e "/proc/$holder/fd/3" ] && break; sleep 0.1; done

out=$(TARVOS_COM3=$device strace -f -qq -y -s 4096 -e trace=%%stat,readlink,readlinkat -o "$work/scan" \
    "$probe" 'COM3:9600,N,8,1')
[ "$out" = "OPENCOM -> 1" ] || fail "the probe said: $out"
through=$(grep -E 'stat[a-z0-9]*\(' "$work/scan" | grep -E '/proc/[0-9]+/fd/|held-file' || true)
[ -z "$through" ] || fail "the scan stat()ed through a descriptor: $(head -n 3 <<<"$through")"
grep -qF "\"$work/held-file\"" "$work/scan" ||
    fail "the scan did not read the holder's descriptor links"

# /dev/null: refused for what it is, and never opened for reading and writing.
err=$(TARVOS_COM3=/dev/null strace -f -qq -e trace=open,openat -o "$work/null" \
    "$probe" 'COM3:9600,N,8,1' 2>&1 >/dev/null)
grep -q '^tarvos: cannot open COM3 ("/dev/null", named by TARVOS_COM3): is not a serial device; ' <<<"$err" ||
    fail "for /dev/null: $err"
opened=$(grep '"/dev/null", O_RDWR' "$work/null" || true)
[ -z "$opened" ] || fail "/dev/null was opened: $opened"
echo "device checks: the holder scan reads links only, /dev/null is refused unopened"
