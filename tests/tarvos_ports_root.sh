#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tarvos-ports run by root: a user's map reached through sudo -E (HOME still the user's) is
# refused and left as it was, owner and mode, and no folder is made in that user's home; the
# system map and its folder can be read by every user whatever root's umask. Needs root;
# otherwise it reports itself skipped. Usage: tarvos_ports_root.sh TARVOS_PORTS TINY13_SIM
set -euo pipefail
ports=$1
sim=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: needs root: it runs tarvos-ports as root on another user's files"
    exit 77
fi
. "$(dirname "$0")/prologue.sh"
# shellcheck source=tests/simulator.sh
. "$(dirname "$0")/simulator.sh"
chmod 755 "$work"
start_simulator "$sim" --baud 0
unset XDG_CONFIG_HOME TARVOS_SYSTEM_PORTS
nobody=65534

# A user's map, and a user's home without ~/.config.
home=$work/user
map=$home/.config/tarvos/ports
mkdir -p "$home/.config/tarvos"
printf '# mine\nCOM9 = /dev/ttyUSB9\n' >"$map"
chmod 0600 "$map"
chown -R "$nobody:$nobody" "$home"
before=$(sha256sum "$map")
bare=$work/bare
mkdir "$bare"
chown "$nobody:$nobody" "$bare"
for h in "$home" "$bare"; do
    for args in "set 3 $device" "unset 9"; do
        status=0
        # shellcheck disable=SC2086
        err=$(HOME=$h "$ports" $args 2>&1 >/dev/null) || status=$?
        [ "$status" -eq 1 ] || fail "root's '$args' in $h gave status $status: $err"
        grep -q "belongs to the user .*; run tarvos-ports as that user" <<<"$err" || fail "root's '$args' said: $err"
    done
done
[ "$(sha256sum "$map")" = "$before" ] || fail "root changed the user's map"
[ "$(stat -c '%u %a' "$map")" = "$nobody 600" ] || fail "the user's map is now $(stat -c '%U %a' "$map")"
[ -z "$(ls -A "$bare")" ] || fail "root made $(ls -A "$bare") in the user's home"

# Root's own map is written as before.
mkdir "$work/root-home"
HOME=$work/root-home "$ports" set 3 "$device" >/dev/null
grep -qx "COM3 = $device" "$work/root-home/.config/tarvos/ports" || fail "root's own map was not written"

# The system map under a restrictive umask: 0644, its new folders 0755, readable by others.
system=$work/etc/tarvos/ports
(umask 077 && TARVOS_SYSTEM_PORTS=$system "$ports" --system set 3 "$device" >/dev/null)
[ "$(stat -c %a "$system")" = 644 ] || fail "the system map is $(stat -c %a "$system")"
for d in "$work/etc" "$work/etc/tarvos"; do
    [ "$(stat -c %a "$d")" = 755 ] || fail "the folder $d is $(stat -c %a "$d")"
done
setpriv --reuid="$nobody" --regid="$nobody" --clear-groups grep -qx "COM3 = $device" "$system" ||
    fail "another user cannot read the system map"
# One that an older run left unreadable to others becomes readable at its next change.
chmod 0640 "$system"
(umask 027 && TARVOS_SYSTEM_PORTS=$system "$ports" --system unset 3 >/dev/null)
[ "$(stat -c %a "$system")" = 644 ] || fail "the rewritten system map is $(stat -c %a "$system")"
echo "tarvos-ports as root: a user's map refused and kept, the system map readable by all"
