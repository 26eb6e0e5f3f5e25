#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The system calls of the serial work, decoded under strace against tiny13-sim: which modem
# line is set or cleared, in which order around the start bytes and each command byte; OPENCOM
# asks for low latency (and a pseudo-terminal refuses harmlessly), the start sequence drains
# only where bytes were sent since the last drain, and no drain follows a plain send. A
# pseudo-terminal refuses the modem-line calls too, but strace shows what was asked. It has no
# serial settings either, so a second run has strace answer their read as a serial driver
# would, and the request that sets low latency must follow. Which flags it carries strace
# cannot show (it does not decode the settings): the test against a real serial driver checks
# those. Usage: syscalls.sh PROBE SIM
set -euo pipefail
probe=$1 sim=$2
. "$(dirname "$0")/prologue.sh"
. "$(dirname "$0")/simulator.sh"
start_simulator "$sim" --baud 0
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# -xx: every string in hex, so a byte written shows as itself.
out=$(TARVOS_COM3=$device strace -qq -xx -e trace=access,ioctl,write,nanosleep,clock_nanosleep \
    -o "$work/strace" "$probe")
[ "$out" = "opened  1234 kHz" ] || fail "the probe said: $out"

# One token a call, in order: "|phase" a marker, a one-byte write as its byte in hex, DTR+ or
# DTR- (RTS+, RTS-) a modem line set or cleared, D a drain (TCSBRK), C the input cleared, S a
# sleep, G/L the serial settings read/written.
tokens() {
    local token rest path
    sed -nE \
        -e 's/^access\("((\\x[0-9a-f]{2})+)".*/A \1/p' \
        -e 's/^write\([0-9]+, "\\x([0-9a-f]{2})", 1\).*/\1/p' \
        -e 's/^ioctl\([0-9]+, TIOCMBIS, \[TIOCM_(DTR|RTS)\]\).*/\1+/p' \
        -e 's/^ioctl\([0-9]+, TIOCMBIC, \[TIOCM_(DTR|RTS)\]\).*/\1-/p' \
        -e 's/^ioctl\([0-9]+, TIOCM.*/modem-line call of another kind/p' \
        -e 's/^ioctl\([0-9]+, TCSBRK, 1\).*/D/p' \
        -e 's/^ioctl\([0-9]+, TCFLSH, TCIFLUSH\).*/C/p' \
        -e 's/^ioctl\([0-9]+, TIOCGSERIAL.*/G/p' \
        -e 's/^ioctl\([0-9]+, TIOCSSERIAL.*/L/p' \
        -e 's/^(clock_)?nanosleep.*/S/p' "$work/strace" |
        while read -r token rest; do
            if [ "$token" != A ]; then
                echo "$token${rest:+ $rest}"
            elif path=$(printf '%b' "$rest") && [[ $path == /syscall-probe/* ]]; then
                echo "|${path#/syscall-probe/}"
            fi
        done | paste -sd' '
}
all=$(tokens)
phase() { local p=${all#*|$1 }; echo "${p%% |*}"; }
start=$(phase start) ticks=$(phase ticks) pwm=$(phase pwm)
echo "start: $start"
echo "ticks: $ticks"
echo "PWM:   $pwm"
[[ $start == *G* ]] || fail "OPENCOM did not ask for the serial settings"
# The DTR pulse (off, 100 ms, on, 100 ms), RTS on, 17 and 1, a drain before the pause of 2 ms,
# 18: the board sees DTR fall and rise again before the start bytes, all with RTS on.
want="DTR- S DTR+ S RTS+ 11 01 D S 12"
[[ $start == *"$want" ]] || fail "the start sequence is not '$want' (DTR pulse off then on, RTS on): $start"
# A tick: the input cleared, ADC2 (56) and ADC3 (57) with RTS on, freq (249) twice with RTS off.
# RTS is already on after the start sequence; each later tick sets it on again after the
# frequency, drained first, so the level changes only once the command before it has left.
first="C 38 39 D RTS- f9 f9" later="C D RTS+ 38 39 D RTS- f9 f9"
want="$first $later $later $later $later"
[ "$ticks" = "$want" ] ||
    fail "five ticks are not '$first' and then '$later' (RTS on for ADC2 and ADC3, off for freq): $ticks"
# PWM (64) with RTS on, its setting (100) after it.
want="D RTS+ 40 64"
[ "$pwm" = "$want" ] || fail "PWM 100 is not '$want' (RTS on for PWM): $pwm"
# No drain after a plain send, anywhere: each stands right before a modem-line change or a
# pause.
rest=$(sed -E 's/D (DTR|RTS)[+-]//g; s/D S//g' <<<"$all")
[[ " $rest " != *" D "* ]] || fail "a drain after a plain send: $all"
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
echo "syscalls: the DTR pulse and each command's RTS level in order, low latency asked for, a drain only after bytes sent"
