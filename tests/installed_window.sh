#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starts an installed panel in a real window as a desktop menu would: a clean environment with
# only the display, the session bus and XDG_CONFIG_HOME, whose user map names tiny13-sim's
# pseudo-terminal as COM3. "Open COM" must give live readings: the installed program finds the
# installed library, and the library the board through the map.
# Usage: installed_window.sh BUILD_DIR LOGTOOL CHECKER  (installs into a temporary prefix)
#        installed_window.sh --prefix PREFIX LOGTOOL CHECKER  (an unpacked package's /usr)
set -euo pipefail
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
. "$here/simulator.sh"
. "$here/prefix.sh"

installed_prefix "$@"
shift "$taken"
logtool=$1 checker=$2
for f in bin/tiny13-panel bin/tiny13-sim bin/tarvos-ports share/man/man1/tarvos-ports.1* \
         share/applications/org.tiny13panel.Tiny13Panel.desktop \
         share/metainfo/org.tiny13panel.Tiny13Panel.metainfo.xml \
         share/icons/hicolor/scalable/apps/tiny13-panel.svg \
         share/icons/hicolor/48x48/apps/tiny13-panel.png; do
    compgen -G "$prefix/$f" >/dev/null || fail "$f was not installed"
done
[ -n "$(find "$prefix/lib" -name libtarvos.so)" ] || fail "libtarvos.so was not installed"

start_xvfb
start_simulator "$prefix/bin/tiny13-sim" --baud 0 --log "$work/sim.log"
start_window_manager
pids+=("$WM_PID")

mkdir -p "$work/config/tarvos"
printf '# the simulated board\nCOM3 = %s\n' "$device" >"$work/config/tarvos/ports"
env -i DISPLAY="$DISPLAY" DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_CONFIG_HOME="$work/config" "${sanitizer_settings[@]}" \
    "$prefix/bin/tiny13-panel" >"$work/panel.log" 2>&1 &
panel=$!
pids+=($panel)
press_open_com
wait_for_live_board "$logtool" "$work/sim.log" 2 20000 "$work/panel.log"
# The readouts filled: look until the screenshot shows them.
wait_for_screenshot "$work/live.png" "$checker" live
close_window "$panel" 20 "the installed panel" "$work/panel.log"

"$logtool" wait "$work/sim.log" hangup 1 10000 || fail "closing did not close the port"
stop_simulator || exit 1
echo "installed panel, started as from a menu, found its library and reached the board through the user map"
