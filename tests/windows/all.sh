#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Everything Windows in the test command: scripts/windows builds the library and the panel for
# Windows (and Qt for Windows into its cache the first time) and packs the zip, the setup and
# the MSI; then the shipped files' resources and the winget manifest, and under wine the
# library test, the window and logic tests, the unzipped panel against the simulator in a
# real window and its demo on the board inside the library, the setup and the MSI. Usage: tests/windows/all.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(realpath "$1") windows=$(realpath -m "${2:-build-windows}")
start=$SECONDS
scripts/windows "$windows" >/dev/null
echo "FIGURE windows build (Qt cached): $((SECONDS - start)) s"
tests/windows/resources.sh "$windows"
tests/windows/winget.sh "$windows"
# The library against Linux pseudo-terminals, the zipped panel against the simulator and the
# installer, as the test command's ordinary account (see tests/as_user.sh); the other tests
# under wine as the caller, whose cache holds the Qt DLLs they load.
tests/as_user.sh tests/windows/library.sh "$linux" "$windows"
WINEDEBUG=-all tests/run_ctest.sh "$windows" -j "${TINY13_JOBS:-$(nproc)}"
work=$(tests/as_user.sh mktemp -d)
trap 'rm -rf "$work"' EXIT
tests/as_user.sh unzip -q "$windows/tiny13-panel-windows-x86_64.zip" -d "$work"
tests/as_user.sh env QT_QPA_PLATFORM=xcb tests/windows/panel.sh "$linux" "$work/tiny13-panel"
tests/as_user.sh env QT_QPA_PLATFORM=xcb tests/windows/demo.sh "$linux" "$work/tiny13-panel"
tests/as_user.sh tests/windows/installer.sh "$linux" "$windows"
tests/as_user.sh tests/windows/msi.sh "$linux" "$windows"
echo "FIGURE windows tests: $((SECONDS - start)) s in all"
