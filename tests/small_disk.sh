# SPDX-License-Identifier: MIT
# Sourced first, without arguments, by the tests of a disk that fills up: runs the sourcing
# script again in a mount namespace of its own (through a user namespace as an ordinary user,
# or as root), or reports it skipped where none can be made. Inside, it takes its marker off
# the script's arguments, sources tests/prologue.sh and mounts a tmpfs of 128 KiB at
# "$work/stick", unmounted again by an `at_exit` step.
if [ "${1:-}" != --inside ]; then
    if [ "$(id -u)" -ne 0 ] && unshare --map-root-user --mount true 2>/dev/null; then
        exec unshare --map-root-user --mount "$0" --inside "$@"
    elif [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
        exec unshare --mount --propagation private "$0" --inside "$@"
    fi
    echo "SKIPPED: needs a mount namespace (user namespaces, or root)"
    exit 77
fi
shift
. "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
mkdir "$work/stick"
mount -t tmpfs -o size=128k stick "$work/stick" || fail "cannot mount a tmpfs here"
at_exit 'umount "$work/stick"'
