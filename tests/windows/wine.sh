# SPDX-License-Identifier: MIT
# Sourced by the wine tests. A wine prefix of the test's own (TINY13_WINEPREFIX names one
# another test made); wine's and wineserver's standard error go to a file, never to a pipe
# nobody reads (after a hang-up wineserver writes thousands of lines, and a full pipe
# deadlocks the run). Wine writes menus, icons and Desktop and Documents links into HOME and
# the XDG folders: they are the test's own too, and winemenubuilder is off. The prefix's
# wineserver ends with the test, unless TINY13_WINE_SHARED says that other tests use the prefix
# at the same time. The one definition of the wine environment: the build's Qt tests run
# through it too (qtest.sh). Needs tests/prologue.sh.
export WINEDEBUG=-all WINEPREFIX="${TINY13_WINEPREFIX:-$work/wineprefix}"
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config"
export XDG_CACHE_HOME="$work/home/.cache" WINEDLLOVERRIDES="winemenubuilder.exe=d"
# Wine itself starts this wineserver too.
export WINESERVER=/usr/lib/wine/wineserver
mkdir -p "$HOME"
WINE=${WINE:-/usr/lib/wine/wine64}
[ -n "${TINY13_WINE_SHARED:-}" ] || at_exit stop_wine

# Z:\dev\pts\3 for /dev/pts/3: wine opens a Linux path through its Z: drive.
wine_path() {
    local p=$1
    echo "Z:${p//\//\\}"
}

# Runs a Windows program; its standard output is passed on as it comes, its standard error and
# wine's go to $work/stderr. Now and then, on a busy machine, wine's client loses the wineserver
# as it starts (the server of the last program was just ending): wine then says "wine client
# error", fails, and the program never ran. Such a start is tried once more. (While a program
# runs, its server stays: a loss then is no start that failed.)
run_wine() {
    local before status try
    for try in 1 2; do
        before=$(wine_client_errors)
        status=0
        timeout 300 "$WINE" "$@" 2>>"$work/stderr" || status=$?
        [ "$status" -ne 0 ] && [ "$(wine_client_errors)" != "$before" ] || break
        echo "run_wine: wine lost its server starting $1; started again" >>"$work/stderr"
        sleep 1
    done
    return "$status"
}
# How many times wine's client has lost its server in this test.
wine_client_errors() {
    local n
    n=$(grep -c '^wine client error' "$work/stderr" 2>/dev/null) || true
    echo "${n:-0}"
}

# Ends the prefix's wineserver, so that nothing of it outlives the test.
stop_wine() {
    "$WINESERVER" -k 2>/dev/null || true
}

# Makes the prefix and waits until wine's own start-up processes are done: they would compete
# with the first test for the processor.
init_wine() {
    "$WINE" wineboot.exe --init >/dev/null 2>>"$work/stderr" || true
    "$WINESERVER" -w 2>/dev/null || true
}
