# SPDX-License-Identifier: MIT
# Sourced first by the shell tests: `fail`, a temporary folder `work`, the array `pids` of
# processes to end, and one exit trap that ends them, runs the steps added with `at_exit` in
# their order, and removes the folder. Sourced helpers (xvfb.sh, wine.sh, simulator.sh) add
# their own steps and processes there, never a trap of their own, so no cleanup replaces
# another. A script may define `fail_details`, whose output `fail` adds to standard error.
fail() {
    echo "FAIL: $*" >&2
    if declare -F fail_details >/dev/null; then fail_details >&2; fi
    exit 1
}
work=$(mktemp -d)
pids=()
exit_steps=()
at_exit() { exit_steps+=("$1"); }
run_exit_steps() {
    local p s
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for s in "${exit_steps[@]}"; do eval "$s" || true; done
    rm -rf "$work"
}
trap run_exit_steps EXIT
