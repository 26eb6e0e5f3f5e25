# SPDX-License-Identifier: MIT
# The prologue of the tests of the setup and the MSI (installer.sh, msi.sh), sourced with their
# arguments LINUX_BUILD WINDOWS_BUILD: the shell tests' prologue, a display, wine, and what a
# deployment tool sees. Sets $linux, $windows, $here, $root and $version, the project's, and
# $zip_pe, how many PE files the zip holds.
linux=$(realpath "$1") windows=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$here/../prologue.sh"
. "$here/../xvfb.sh"
. "$here/wine.sh"
. "$here/versioninfo.sh"
version=$(sed -n 's/^project(tiny13-panel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
drive=$WINEPREFIX/drive_c
# The zip's files, as an installed folder must hold them, and how many of them are PE files.
(cd "$windows/dist/tiny13-panel" && find . -type f | sort) >"$work/zipfiles"
zip_pe=$(cd "$windows/dist/tiny13-panel" && find . -type f -exec sh -c '[ "$(LC_ALL=C head -c 2 "$1")" = MZ ]' sh {} \; -print | wc -l)

# A value of a registry key, as reg.exe prints it; empty when there is none (the callers say
# what is missing).
regvalue() {
    { run_wine reg.exe query "$1" /v "$2" 2>/dev/null || true; } | tr -d '\r' |
        awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^  */, ""); print }'
}
# What wine and reg.exe said last, after a failure's own line.
fail_details() {
    echo "wine's last messages:"
    tail -n 30 "$work/stderr" 2>/dev/null || true
}
# Runs a Windows command line as deployment tools do, unchanged and waited for (see
# run_command_line.cpp; with --limited first, as a local administrator's programs run while UAC
# holds the rights back); prints its exit code. What it started is left in $work/started.
run_line() {
    local options=()
    [ "$1" != --limited ] || { options=(--limited); shift; }
    printf '%s' "$1" >"$work/cmdline"
    { run_wine "$windows/bin/run_command_line.exe" "${options[@]}" "$(wine_path "$work/cmdline")" || true; } |
        tr -d '\r' >"$work/run"
    sed -n 's/^started //p' "$work/run" >"$work/started"
    # Nothing when the line was ended before it ended (a hang, cut by run_wine's time limit).
    tail -n 1 "$work/run" | grep -x '[0-9][0-9]*' || true
}
# Fails unless command line $3 ($2 says what it is) exits with code $1; with --limited before
# the code, run so (see run_line).
expect_code() {
    local code options=()
    [ "$1" != --limited ] || { options=(--limited); shift; }
    code=$(run_line "${options[@]}" "$3")
    [ -n "$code" ] || fail "$2: no exit code (it started $(tr '\n' ' ' <"$work/started")); wine said: $(tail -n 5 "$work/stderr")"
    [ "$code" = "$1" ] || fail "$2: exit code $code, not $1 ($3)"
}
# How many processes of program $1 (a file name) the last command line started.
started() {
    grep -cxF -- "$1" "$work/started" || true
}
# The requested execution level of PE file $1's manifest (asInvoker, highestAvailable, ...).
execution_level() {
    wrestool -x --raw --type=24 "$1" 2>/dev/null | tr -s ' \n' ' ' |
        sed -n 's/.*requestedExecutionLevel level="\([A-Za-z]*\)".*/\1/p'
}
# The first visible window named $1, if there is one (an xdotool search that meets a window
# being destroyed fails: it counts as none).
visible_window() {
    local found
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
    [ -n "$found" ] && echo "$found"
}
# Qt's file dialogs keep their last folder there, for every Qt program of the user.
qt_dialog_key='HKCU\Software\QtProject\OrganizationDefaults\FileDialog'
# Opens the running panel's "Aufzeichnung starten…" dialog and cancels it, as a user who
# changed their mind does: Qt then notes the dialog's folder under $qt_dialog_key.
cancel_file_dialog() {
    local panel_window dialog= deadline=$((SECONDS + 40))
    panel_window=$(visible_window 'Tiny13, AD und PWM neu') || fail "no window of the panel to open a file dialog in"
    # Again, should the keys reach the window before it is ready for them.
    until [ -n "$dialog" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the recording's file dialog did not open"
        xdotool windowactivate --sync "$panel_window" key ctrl+r 2>/dev/null || true
        local tries=0
        until dialog=$(visible_window 'Aufzeichnung starten') || [ $((tries += 1)) -gt 25 ]; do
            sleep 0.2
        done
    done
    xdotool windowactivate --sync "$dialog" key Escape 2>/dev/null || true
    deadline=$((SECONDS + 20))
    while visible_window 'Aufzeichnung starten' >/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the file dialog did not close"
        sleep 0.2
    done
    run_wine reg.exe query "$qt_dialog_key" >/dev/null 2>&1 ||
        fail "Qt noted no file dialog under $qt_dialog_key: the check of its removal would prove nothing"
}
# Qt's file-dialog key is gone, and so are its parents, which held nothing else.
check_no_qt_key() {
    run_wine reg.exe query 'HKCU\Software\QtProject' >/dev/null 2>&1 &&
        fail "$1 left Qt's file-dialog key: $(run_wine reg.exe query 'HKCU\Software\QtProject' /s | tr -d '\r')"
    return 0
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
# Every PE file in folder $1 (by its first bytes: the programs, tarvos.dll, Qt's DLLs and
# plugins, the C++ runtime, the uninstaller) verifies, as WDAC checks each file a process
# loads; there are $2 of them.
verify_all() {
    local f n=0
    while IFS= read -r -d '' f; do
        [ "$(LC_ALL=C head -c 2 "$f")" = MZ ] || continue
        verify "$f"
        n=$((n + 1))
    done < <(find "$1" -type f -print0)
    [ "$n" = "$2" ] || fail "$n PE files in $1, not $2"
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
