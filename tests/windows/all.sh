#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Everything Windows in the test command: scripts/windows builds the library and the panel for
# Windows (and Qt for Windows into its cache the first time) and packs the zip; then, under
# wine, the library test, the window and logic tests, and the unzipped panel against the
# simulator in a real window, and its demo on the board inside the library.
# Usage: tests/windows/all.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(realpath "$1") windows=$(realpath -m "${2:-build-windows}")
scripts/windows "$windows" >/dev/null
tests/windows/library.sh "$linux" "$windows"
WINEDEBUG=-all ctest --test-dir "$windows" --output-on-failure -j "$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$windows/tiny13-panel-windows-x86_64.zip" -d "$work"
QT_QPA_PLATFORM=xcb tests/windows/panel.sh "$linux" "$work/tiny13-panel"
QT_QPA_PLATFORM=xcb tests/windows/demo.sh "$linux" "$work/tiny13-panel"
