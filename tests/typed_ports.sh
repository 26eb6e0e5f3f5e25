#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs test_typed_ports under strace and checks which files and devices it opened: the
# pseudo-terminal of the legal port, and nothing that a typed text names.
set -euo pipefail
test=$1
. "$(dirname "$0")/prologue.sh"
log=$work/strace.log
# LeakSanitizer cannot run under ptrace.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
strace -f -qq -e trace=open,openat,openat2,creat -o "$log" "$test"

opened=$(grep -oE '(open|openat|openat2|creat)\((AT_FDCWD, )?"[^"]*"' "$log" | sed -E 's/.*"([^"]*)"/\1/' | sort -u)
bad=$(grep -E '^/dev/' <<<"$opened" | grep -vE '^/dev/(ptmx|pts/[0-9]+|null|urandom|shm/.*)$' || true)
bad+=$(grep -E 'tmp/x|\.\./|ttyS' <<<"$opened" || true)
[ -z "$bad" ] || fail "opened what a typed text named:"$'\n'"$bad"
pts=$(grep -cE '^/dev/pts/[0-9]+$' <<<"$opened" || true)
[ "$pts" -ge 1 ] || fail "the legal port was never opened"
echo "typed ports: only the pseudo-terminal of COM3 was opened"
