# SPDX-License-Identifier: MIT
# Sourced first by the shell tests: `fail`, a temporary folder `work`, the array `pids` of
# processes to end, and one exit trap that ends them, runs the steps added with `at_exit` in
# their order, and removes the folder. Sourced helpers (xvfb.sh, wine.sh, simulator.sh) add
# their own steps and processes there, never a trap of their own, so no cleanup replaces
# another. A step that finds a fault says so and sets `exit_failed`: the test then fails. A
# script may define `fail_details`, whose output `fail` adds to standard error.
fail() {
    echo "FAIL: $*" >&2
    if declare -F fail_details >/dev/null; then fail_details >&2; fi
    exit 1
}
work=$(mktemp -d)
pids=()
exit_steps=()
exit_failed=
at_exit() { exit_steps+=("$1"); }

# The state letter of process $1 (R, S, Z, ...) when it is a child of this script.
child_state() {
    local stat fields
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The fields after the name, which may hold spaces: state, parent, ...
    read -r -a fields <<<"${stat##*) }"
    [ "${fields[1]}" = "$$" ] && echo "${fields[0]}"
}

# Ends processes $@: SIGTERM to each; those that are this script's children get up to 10 s to
# end (then SIGKILL) and are reaped, so that none outlives the script.
end_processes() {
    local p state deadline=$((SECONDS + 10))
    [ $# -gt 0 ] || return 0
    kill "$@" 2>/dev/null || true
    for p in "$@"; do
        while state=$(child_state "$p") && [ "$state" != Z ]; do
            if [ "$SECONDS" -ge "$deadline" ]; then
                kill -KILL "$p" 2>/dev/null || true
                break
            fi
            sleep 0.05
        done
        if child_state "$p" >/dev/null; then wait "$p" 2>/dev/null || true; fi
    done
}

run_exit_steps() {
    local s
    end_processes "${pids[@]}"
    for s in "${exit_steps[@]}"; do eval "$s" || true; done
    rm -rf "$work"
    [ -z "$exit_failed" ] || exit 1
}
trap run_exit_steps EXIT
