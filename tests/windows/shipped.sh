#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The wine scripts as the Windows build's CTest runs them: on what scripts/windows packed (the
# zip, the setup, the MSI) and with the Linux build beside it (TINY13_LINUX_BUILD: its
# simulator, pty_peer, logtool and screenshot checker). Without either the test reports
# itself skipped. The resources and the winget manifest need no Linux build and no wine user;
# the library, panel, demo, running panel, setup, MSI and port map tests run as the test command's
# ordinary account (tests/as_user.sh), those of the panel on the zip as that account unpacked it.
# Usage: shipped.sh resources|winget|library|panel|demo|running_panel|installer|msi|portmap WINDOWS_BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
kind=$1 windows=$(realpath "$2") linux=${TINY13_LINUX_BUILD:-}
as_user=$here/../as_user.sh
zip=$windows/tiny13-panel-windows-x86_64.zip
skip() {
    echo "SKIPPED: $*"
    exit 77
}

[ -f "$zip" ] || skip "nothing packed in $windows: scripts/windows packs the zip and the installers"
case $kind in
resources | winget)
    exec "$here/$kind.sh" "$windows"
    ;;
esac
[ -n "$linux" ] && [ -x "$linux/bin/tiny13-sim" ] ||
    skip "no Linux build named (configure with -DTINY13_LINUX_BUILD=..., as tests/windows/all.sh does)"
linux=$(realpath "$linux")
case $kind in
library | installer | msi | portmap)
    exec "$as_user" "$here/$kind.sh" "$linux" "$windows"
    ;;
panel | demo | running_panel)
    work=$("$as_user" mktemp -d)
    trap 'rm -rf "$work"' EXIT
    "$as_user" unzip -q "$zip" -d "$work"
    args=("$linux" "$work/tiny13-panel")
    [ "$kind" != running_panel ] || args=("$work/tiny13-panel" "$windows/bin/pipe_probe.exe")
    "$as_user" env QT_QPA_PLATFORM=xcb "$here/$kind.sh" "${args[@]}"
    ;;
*)
    echo "unknown wine script: $kind" >&2
    exit 2
    ;;
esac
