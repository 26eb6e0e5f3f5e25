#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The advice for a device that this user may not open, as an unprivileged user: a group is
# named only when joining it would help. Creates a throwaway user and two device nodes, runs
# tarvos_probe as that user, and removes them again. Needs root; otherwise it reports itself
# skipped. Usage: port_permissions.sh TARVOS_PROBE
set -euo pipefail
probe=$1
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null; then
    echo "SKIPPED: needs root, useradd and runuser"
    exit 77
fi
user=tiny13-advice-$$
. "$(dirname "$0")/prologue.sh"
at_exit 'userdel "$user" 2>/dev/null'
useradd --system --no-create-home --shell /usr/sbin/nologin --no-user-group --gid nogroup "$user"
chmod 755 "$work"
# Pseudo-terminal numbers that no pseudo-terminal has: a terminal by its number (sysfs lists
# none for them), and the permission check comes before any driver.
mknod -m 0600 "$work/owner-only" c 136 1048570
mknod -m 0660 "$work/group-rw" c 136 1048571
chgrp dialout "$work/group-rw"

check() {
    local node=$1 advice=$2 kind=$3 said
    said=$(runuser -u "$user" -- env TARVOS_COM3="$node" ASAN_OPTIONS=detect_leaks=0 "$probe" 'COM3:9600,N,8,1' 2>&1 >/dev/null)
    local expected="tarvos: cannot open COM3 (\"$node\", named by TARVOS_COM3): Permission denied; $advice"
    [ "$said" = "$expected" ] || fail "for $node: got '$said', expected '$expected'"
    # The kind that the panel says in German, with the group when joining it would do.
    said=$(runuser -u "$user" -- env TARVOS_COM3="$node" ASAN_OPTIONS=detect_leaks=0 "$probe" 'COM3:9600,N,8,1' --reason 2>/dev/null)
    [ "$said" = "LASTREASON $kind"$'\nOPENCOM -> 0' ] || fail "for $node: the kind was '$said', not '$kind'"
}
check "$work/owner-only" "only its owner 'root' may open it; a udev rule or an administrator must change that" "denied"
check "$work/group-rw" "add your user to the group 'dialout' (sudo usermod -aG dialout \$USER) and log in again" "denied dialout"
echo "permission advice: owner-only and group devices as an unprivileged user"
