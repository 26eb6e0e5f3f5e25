# SPDX-License-Identifier: MIT
# The prologue of the tests of the setup and the MSI (installer.sh, msi.sh), sourced with their
# arguments LINUX_BUILD WINDOWS_BUILD: the shell tests' prologue, a display, wine, and what a
# deployment tool sees. Sets $linux, $windows, $here, $root and $version, the project's.
linux=$(realpath "$1") windows=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
. "$here/wine.sh"
. "$here/versioninfo.sh"
version=$(sed -n 's/^project(tiny13-panel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
drive=$WINEPREFIX/drive_c
# The zip's files, as an installed folder must hold them.
(cd "$windows/dist/tiny13-panel" && find . -type f | sort) >"$work/zipfiles"

# A value of a registry key, as reg.exe prints it; empty when there is none (the callers say
# what is missing).
regvalue() {
    { run_wine reg.exe query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' |
        awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
# Runs a Windows command line as deployment tools do, unchanged and waited for (see
# run_command_line.cpp); prints its exit code.
run_line() {
    printf '%s' "$1" >"$work/cmdline"
    { run_wine "$windows/bin/run_command_line.exe" "$(wine_path "$work/cmdline")" || true; } |
        tr -d '\r' | tail -n 1
}
# Fails unless command line $3 ($2 says what it is) exits with code $1.
expect_code() {
    local code
    code=$(run_line "$3")
    [ -n "$code" ] || fail "$2: no exit code; wine said: $(tail -n 5 "$work/stderr")"
    [ "$code" = "$1" ] || fail "$2: exit code $code, not $1 ($3)"
}
# The installed files of folder $1 against the zip's, and the names in $2 (one a line) beside them.
check_files() {
    [ -d "$1" ] || fail "nothing installed in $1: $(find "$drive" -maxdepth 3 -iname '*tiny13*')"
    (cat "$work/zipfiles"; printf '%s' "${2:-}") | sed '/^$/d' | sort >"$work/expected"
    (cd "$1" && find . -type f | sort) >"$work/installed"
    diff "$work/expected" "$work/installed" >&2 || fail "the installed files in $1 differ from the zip's"
}
# Today's date as InstallDate writes it, or yesterday's when the test ran over midnight.
check_install_date() {
    local date=$1
    [ "$date" = "$(date +%Y%m%d)" ] || [ "$date" = "$(date -d yesterday +%Y%m%d)" ] ||
        fail "InstallDate $date"
}
# The signature of file $1 against the test's certificate $work/cert.pem.
verify() {
    osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify" 2>&1 ||
        fail "the signature of $1 does not verify: $(tail -n 3 "$work/verify")"
}
# A throwaway certificate, and the older version 0.9 of the same files packed by the release's
# own script (scripts/windows-package), signed with it, into $work/old.
pack_signed_old_version() {
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Tiny13 Panel test signing" \
        -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
    openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout pass:test \
        -out "$work/test.p12"
    TINY13_SIGN_PKCS12=$work/test.p12 TINY13_SIGN_PASSWORD=test TINY13_COMPRESSOR=zlib \
        "$root/scripts/windows-package" "$windows" "$work/old" 0.9 >/dev/null
}
# Every exe and DLL of the project in folder $1 (those whose version information names its
# publisher, and the uninstaller) verifies; $2... must be among them.
verify_ours() {
    local f signed=
    while IFS= read -r -d '' f; do
        if [ "${f##*/}" = uninstall.exe ] || version_strings "$f" | grep -qx 'CompanyName=The Tiny13 panel authors'; then
            verify "$f"
            signed+="${f##*/} "
        fi
    done < <(find "$1" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
    shift
    for f in "$@"; do
        grep -qw -- "$f" <<<"$signed" || fail "$f is not among the signed files: $signed"
    done
}
# Starts the panel installed in folder $1 in a real window (sets $panel), and ends it again.
start_installed_panel() {
    start_window_manager
    pids+=("$WM_PID")
    "$WINE" "$1/tiny13-panel.exe" >/dev/null 2>>"$work/stderr" &
    panel=$!
    pids+=("$panel")
    timeout 30 xdotool search --sync --onlyvisible --name 'Tiny13, AD und PWM neu' >/dev/null ||
        fail "the installed panel's window did not appear"
}
stop_installed_panel() {
    kill "$panel"
    timeout 20 tail --pid="$panel" -f /dev/null || true
    "$WINESERVER" -w
}
