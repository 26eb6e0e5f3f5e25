#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A stale libtarvos.so in the system's library path (an old `cmake --install` followed by
# ldconfig) must not shadow the program's own. Puts a stand-in into a private ld.so.cache,
# mounts that over the real one in a mount namespace of this test's own, and runs test_lookup
# there. Needs root (for the namespace); otherwise it reports itself skipped.
# Usage: stale_library.sh TEST_LOOKUP STAND_IN_LIBRARY
set -euo pipefail
lookup=$1 stand_in=$2
if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIPPED: needs root and mount namespaces"
    exit 77
fi
. "$(dirname "$0")/prologue.sh"
mkdir "$work/stale"
cp "$stand_in" "$work/stale/libtarvos.so"
ldconfig -C "$work/ld.so.cache" -f /dev/null "$work/stale" /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu 2>/dev/null ||
    ldconfig -C "$work/ld.so.cache" -f /dev/null "$work/stale"
ldconfig -C "$work/ld.so.cache" -p | grep -q "libtarvos.so.*$work/stale" ||
    fail "the private cache does not hold the stand-in"
# Plainly first, then with the stale cache in place.
env -u LD_LIBRARY_PATH "$lookup" theProgramsOwnLibraryWins
# Each case in a process of its own: a library loaded once answers every later load of its name.
for case in theSystemSearchWouldFindTheStandIn theProgramsOwnLibraryWins; do
    env -u LD_LIBRARY_PATH STALE_STAND_IN=1 unshare -m sh -c \
        'mount --bind "$1" /etc/ld.so.cache && exec "$2" "$3"' sh "$work/ld.so.cache" "$lookup" "$case"
done
echo "the program's own library won over a stale one in the system library cache"
