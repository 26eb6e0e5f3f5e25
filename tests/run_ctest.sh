#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a build's CTest suite and says what it skipped: the tests that reported themselves
# skipped and the skipped rows of Qt programs that ran, each with its reason. Fails when a
# test failed, when the selection holds no test at all (a build without BUILD_TESTING), and
# when a test that must run here was skipped: as root every test labelled "root" (one
# labelled "mount-namespace" only where `unshare -m` works), and every test named by --require
# (which fails when missing, too). Fails, too, when a process that the tests started (a test's
# program, a bus autolaunched for it, whatever user it runs as) is still alive after them,
# naming it (tests/no_leftovers.py).
# Usage: tests/run_ctest.sh BUILD_DIR [--require TEST]... [CTEST_OPTIONS...]
set -euo pipefail
build=$1
shift
required=()
while [ $# -ge 2 ] && [ "$1" = --require ]; do
    required+=("$2")
    shift 2
done
out=$(mktemp)
trap 'rm -f "$out"' EXIT

status=0
"$(dirname "$0")/no_leftovers.py" ctest --test-dir "$build" --no-tests=error --output-on-failure "$@" |
    tee "$out" || status=$?

# ctest's summary: "	 26 - fuzz_corpus (Skipped)".
mapfile -t skipped < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.+) \(Skipped\)$/\1/p' "$out")
# Each test's output in the log, after "3/26 Test: name": a script's "SKIPPED: reason", a Qt
# program's "SKIP   : Class::function(row) reason".
reasons=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3; next }
               /^SKIPPED: |^SKIP   : / { print name "\t" $0 }' "$build/Testing/Temporary/LastTest.log" 2>/dev/null || true)
is_skipped() {
    local s
    for s in "${skipped[@]}"; do [ "$s" = "$1" ] && return 0; done
    return 1
}
if [ ${#skipped[@]} -gt 0 ]; then
    echo "== skipped tests:"
    for s in "${skipped[@]}"; do
        echo "  $s"
        awk -F '\t' -v n="$s" '$1 == n { print "    " $2 }' <<<"$reasons"
    done
fi
rows=$(while IFS=$'\t' read -r name line; do
    if [ -n "$name" ] && ! is_skipped "$name"; then echo "  $name: $line"; fi
done <<<"$reasons")
if [ -n "$rows" ]; then
    echo "== skipped rows in tests that ran:"
    echo "$rows"
fi

# The tests that must not skip here.
labelled() { ctest --test-dir "$build" -N -L "^$1\$" | sed -nE 's/^ *Test +#[0-9]+: (.+)$/\1/p'; }
must=("${required[@]}")
if [ "$(id -u)" -eq 0 ]; then
    mapfile -t root_tests < <(labelled root)
    mapfile -t mount_tests < <(labelled mount-namespace)
    for t in "${root_tests[@]}"; do
        if unshare -m true 2>/dev/null || ! printf '%s\n' "${mount_tests[@]}" | grep -qxF -- "$t"; then
            must+=("$t")
        fi
    done
fi
for t in "${required[@]}"; do
    if ! grep -qE "Test +#[0-9]+: $t " "$out"; then
        echo "FAIL: $t did not run" >&2
        status=1
    fi
done
for t in "${must[@]}"; do
    if is_skipped "$t"; then
        echo "FAIL: $t was skipped, but it must run here" >&2
        status=1
    fi
done
exit "$status"
