#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Open COM while a process holds a folder open on a stuck mount (a FUSE file system that
# never answers, as a hung NFS or sshfs mount): the scan for other holders of the device must
# not stat() through that descriptor, or it waits for good. The mount lives in a mount
# namespace of its own. Needs root (mount namespaces, FUSE); otherwise it reports itself
# skipped. Usage: stuck_mount.sh PROBE STUCK_FUSE SIM
set -euo pipefail
probe=$1 stuck=$2 sim=$3
if [ "$(id -u)" -ne 0 ] || [ ! -c /dev/fuse ] || ! command -v unshare >/dev/null; then
    echo "SKIPPED: needs root, /dev/fuse and unshare"
    exit 77
fi
if [ "${1:-}" != --inside ]; then
    exec unshare --mount --propagation private "$0" --inside "$@"
fi
shift
probe=$1 stuck=$2 sim=$3
. "$(dirname "$0")/prologue.sh"
# The holder first, then the server: its end aborts whatever still waits on the mount. A wait
# on FUSE ends only by SIGKILL.
at_exit 'for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done; umount -l "$work/mnt" 2>/dev/null'
. "$(dirname "$0")/simulator.sh"
start_simulator "$sim"
mkdir "$work/mnt"
mkfifo "$work/ready"
"$stuck" "$work/mnt" >"$work/ready" &
server=$!
read -r said <"$work/ready" || true
[ "$said" = mounted ] || fail "the stuck file system did not mount"
# The holder lives only while the probe runs: any other program's scan that stat()s through
# its descriptor meanwhile would wait too.
sleep 600 3<"$work/mnt" &
holder=$!
pids=("$holder" "${pids[@]}" "$server")
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
TARVOS_COM3=$device "$probe" 'COM3:9600,N,8,1' >"$work/out" 2>"$work/err" &
opener=$!
for _ in $(seq 100); do
    kill -0 "$opener" 2>/dev/null || break
    sleep 0.1
done
hung=0
if kill -0 "$opener" 2>/dev/null; then
    # A wait on FUSE cannot be killed; ending the file system's server aborts it.
    hung=1
    kill -9 "$server"
fi
kill -9 "$holder"
wait "$opener" || true
[ "$hung" -eq 0 ] || fail "OPENCOM hung on the stuck mount for 10 s (freed by ending the mount)"
[ "$(cat "$work/out")" = "OPENCOM -> 1" ] || fail "the probe said: $(cat "$work/out" "$work/err")"
echo "stuck mount: OPENCOM does not enter another file system"
