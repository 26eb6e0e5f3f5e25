# SPDX-License-Identifier: MIT
# Sourced by the shell tests that need a board: starts tiny13-sim with the reference board's
# readings (ADC2 512, ADC3 1000, frequency 1234) and the options given, adds its process to
# the array pids, and sets device to its pseudo-terminal. Needs $work.
# Usage: start_simulator PROGRAM [OPTIONS...]
start_simulator() {
    local program=$1
    shift
    mkfifo "$work/device"
    "$program" --adc2 512 --adc3 1000 --freq 1234 "$@" >"$work/device" &
    pids+=($!)
    read -r device <"$work/device"
    rm -f "$work/device"
}
