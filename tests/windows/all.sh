#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Everything Windows in the test command: scripts/windows builds the library and the panel for
# Windows (and Qt for Windows into its cache the first time) and packs the zip, the setup and
# the MSI; then the Windows build's CTest suite (label "wine"): the window and logic tests
# under wine, the shipped files' resources and the winget manifest, the library test against
# Linux pseudo-terminals, the unzipped panel against the simulator in a real window, its demo
# on the board inside the library and its `--history` beside a running panel, the setup and
# the MSI, the port map set at install (tests/windows/CMakeLists.txt), each of which must run.
# Usage: tests/windows/all.sh LINUX_BUILD [WINDOWS_BUILD]
set -euo pipefail
cd "$(dirname "$0")/../.."
linux=$(realpath "$1") windows=$(realpath -m "${2:-build-windows}")
start=$SECONDS
TINY13_LINUX_BUILD=$linux scripts/windows "$windows" >/dev/null
echo "FIGURE windows build (Qt cached): $((SECONDS - start)) s"
required=()
for kind in resources winget library panel demo running_panel installer msi portmap; do
    required+=(--require "wine_$kind")
done
tests/run_ctest.sh "$windows" "${required[@]}" -j "${TINY13_JOBS:-$(nproc)}"
echo "FIGURE windows tests: $((SECONDS - start)) s in all"
