#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Everything Windows in the test command: scripts/windows builds the library and the panel for
# Windows (and Qt for Windows into its cache the first time) and packs the zip and the
# installer; then the shipped files' resources, and under wine the library test, the window
# and logic tests, the unzipped panel against the simulator in a real window, and the
# installer. Usage: tests/windows/all.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(realpath "$1") windows=$(realpath -m "${2:-build-windows}")
start=$SECONDS
scripts/windows "$windows" >/dev/null
echo "FIGURE windows build (Qt cached): $((SECONDS - start)) s"
tests/windows/resources.sh "$windows"
tests/windows/library.sh "$linux" "$windows"
WINEDEBUG=-all ctest --test-dir "$windows" --output-on-failure -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$windows/tiny13-panel-windows-x86_64.zip" -d "$work"
QT_QPA_PLATFORM=xcb tests/windows/panel.sh "$linux" "$work/tiny13-panel"
tests/windows/installer.sh "$linux" "$windows"
echo "FIGURE windows tests: $((SECONDS - start)) s in all"
