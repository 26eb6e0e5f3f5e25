# SPDX-License-Identifier: MIT
# Sourced by the shell tests that need a board: starts tiny13-sim with the reference board's
# readings (ADC2 512, ADC3 1000, frequency 1234) and the options given, adds its process to
# the array pids, and sets device to its pseudo-terminal and sim_pid to its process. Needs
# tests/prologue.sh.
# Usage: start_simulator PROGRAM [OPTIONS...]
start_simulator() {
    local program=$1
    shift
    mkfifo "$work/device"
    "$program" --adc2 512 --adc3 1000 --freq 1234 "$@" >"$work/device" &
    sim_pid=$!
    pids+=($!)
    read -r device <"$work/device"
    rm -f "$work/device"
}

# Ends the simulator that start_simulator started, as a user would (SIGTERM), and fails unless
# it ends with status 0: a sanitizer's report in the simulator must fail the test.
# Usage: stop_simulator || exit 1
stop_simulator() {
    local status=0
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: tiny13-sim ended with status $status" >&2
        return 1
    fi
}
