#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package: builds it (scripts/package, without its own tests, which the suite has
# just run), runs lintian on it (no error, no warning), unpacks it into a temporary root and
# starts the unpacked panel from there as a menu would, against the unpacked simulator.
# Usage: tests/package.sh BUILD_DIR (for logtool and screenshot_check)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "$1")
out=$build/package
rm -rf "$out"
DEB_BUILD_OPTIONS=nocheck scripts/package "$out" >/dev/null
deb=$(ls "$out"/tiny13-panel_*.deb)
lintian --fail-on error,warning "$out"/*.changes
. tests/prologue.sh
dpkg-deb -x "$deb" "$work/root"
# The serial library is private, and nothing installs its header.
lib=$(find "$work/root" -name libtarvos.so)
case "$lib" in */usr/lib/*/tiny13-panel/libtarvos.so) ;; *) fail "library at '$lib'" ;; esac
[ -z "$(find "$work/root" -name tarvos.h)" ] || fail "the package ships tarvos.h"
desktop-file-validate "$work"/root/usr/share/applications/*.desktop
appstreamcli validate --no-net "$work"/root/usr/share/metainfo/*.xml
QT_QPA_PLATFORM=xcb tests/installed_window.sh --prefix "$work/root/usr" "$build/bin/logtool" "$build/bin/screenshot_check"
QT_QPA_PLATFORM=xcb tests/demo_window.sh --prefix "$work/root/usr" "$build/bin/logtool" "$build/bin/screenshot_check"
echo "package: $(basename "$deb") builds, passes lintian, and runs unpacked"
