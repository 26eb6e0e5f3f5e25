#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The system calls of the serial work, counted under strace against tiny13-sim: OPENCOM asks
# for low latency (and a pseudo-terminal refuses harmlessly), the start sequence drains only
# where bytes were sent since the last drain, a tick makes two modem-line calls and no drain
# after a send. A pseudo-terminal has no serial settings, so a second run has strace answer
# their read as a serial driver would, and the request that sets low latency must follow.
# Which flags it carries strace cannot show (it does not decode the settings): the test
# against a real serial driver checks those. Usage: syscalls.sh PROBE SIM
set -euo pipefail
probe=$1 sim=$2
. "$(dirname "$0")/prologue.sh"
. "$(dirname "$0")/simulator.sh"
start_simulator "$sim" --baud 0
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out=$(TARVOS_COM3=$device strace -qq -e trace=access,ioctl,write,nanosleep,clock_nanosleep \
    -o "$work/strace" "$probe")
[ "$out" = "opened  1234 kHz" ] || fail "the probe said: $out"

# One token a call: W a one-byte write, D a drain (TCSBRK), M a modem-line call, S a sleep,
# G/L the serial settings read/written; "|phase" the markers.
tokens() {
    sed -nE \
        -e 's|^access\("/syscall-probe/([a-z]+)".*|\|\1|p' \
        -e 's|^write\([0-9]+, "[^"]*", 1\).*|W|p' \
        -e 's|^ioctl\([0-9]+, TCSBRK, 1\).*|D|p' \
        -e 's|^ioctl\([0-9]+, TIOCM(BIS\|BIC).*|M|p' \
        -e 's|^ioctl\([0-9]+, TIOCGSERIAL.*|G|p' \
        -e 's|^ioctl\([0-9]+, TIOCSSERIAL.*|L|p' \
        -e 's|^(clock_)?nanosleep.*|S|p' "$work/strace" | tr -d '\n'
}
all=$(tokens)
start=${all#*|start}; start=${start%%|ticks*}
ticks=${all#*|ticks}; ticks=${ticks%%|close*}
echo "start: $start"
echo "ticks: $ticks"
[[ $start == *G* ]] || fail "OPENCOM did not ask for the serial settings"
# DTR 0, DELAY, DTR 1, DELAY, RTS 1, 17, 1, DELAY 2, 18: a drain only where bytes were sent
# since the last one, before the pause after 17 and 1.
[[ $start == *"MSMSMWWDSW" ]] || fail "start sequence: $start"
# RTS 1, 1, 0, 0 a tick: two changes, the first one already made by the start sequence.
[ "$(tr -cd M <<<"$ticks" | wc -c)" -eq 9 ] || fail "not 2 modem-line calls a tick: $ticks"
# Every drain stands right before a modem-line change or a pause, none after a plain send.
rest=${ticks//DM/}; rest=${rest//DS/}
[[ $rest != *D* ]] || fail "a drain after a plain send: $ticks"
stop_simulator || exit 1

# The second run: the first read of the serial settings (the n-th ioctl of the first run)
# answered with success, as a serial driver answers it.
n=$(grep '^ioctl(' "$work/strace" | grep -n -m 1 TIOCGSERIAL | cut -d: -f1)
start_simulator "$sim" --baud 0
out=$(TARVOS_COM3=$device strace -qq -e trace=ioctl -e inject=ioctl:retval=0:when="$n" \
    -o "$work/strace2" "$probe")
[ "$out" = "opened  1234 kHz" ] || fail "the probe said, with the settings answered: $out"
stop_simulator || exit 1
serial=$(grep -E 'TIOC[GS]SERIAL' "$work/strace2" | head -n 2)
grep -q 'TIOCGSERIAL.*(INJECTED)' <<<"$serial" ||
    fail "ioctl $n was not the settings read: $(sed -n "${n}p" "$work/strace2")"
[[ $(sed -n 2p <<<"$serial") == *TIOCSSERIAL* ]] ||
    fail "OPENCOM read the serial settings but did not set low latency: $serial"
echo "syscalls: low latency asked for, a drain only after bytes sent, 2 modem-line calls a tick"
