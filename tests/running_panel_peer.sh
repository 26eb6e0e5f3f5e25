#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The running panel's socket talks only to its own user: a request from another user (here
# root, whom the socket's permissions do not stop) is refused and shows nothing, and another
# user's `--history` does not use a runtime folder it does not own: it starts a panel of its
# own. A request of the panel's own user still works. Needs root (a throwaway user of its own);
# otherwise it reports itself skipped. Usage: running_panel_peer.sh PANEL
set -euo pipefail
panel=$1
if [ "$(id -u)" -ne 0 ] || ! command -v useradd >/dev/null || ! command -v runuser >/dev/null ||
    ! command -v python3 >/dev/null; then
    echo "SKIPPED: needs root, useradd, runuser and python3"
    exit 77
fi
here=$(dirname "$0")
. "$here/prologue.sh"
. "$here/xvfb.sh"
user=tiny13-peer-$$
at_exit 'userdel "$user" 2>/dev/null'
useradd --system --no-create-home --shell /usr/sbin/nologin --no-user-group --gid nogroup "$user"
chmod 755 "$work"
runtime=$work/runtime
install -d -o "$user" -m 700 "$runtime" "$work/home"
start_xvfb
start_window_manager
# The user's own session bus, as its desktop session would have.
start_session_bus "$runtime/bus" runuser -u "$user" --
user_env=(DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$runtime" HOME="$work/home"
          DBUS_SESSION_BUS_ADDRESS="unix:path=$runtime/bus")
main_title='Tiny13, AD und PWM neu'
history_shown() { xdotool search --onlyvisible --name '^Verlauf$' >/dev/null 2>&1; }
wait_until() {
    local deadline=$((SECONDS + 10))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

runuser -u "$user" -- env "${user_env[@]}" LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 "$panel" \
    >"$work/panel.log" 2>&1 &
pids+=($!)
socket=$runtime/tiny13-panel-xcb-_${DISPLAY#:}
wait_until test -S "$socket" || fail "the panel made no socket: $(ls -la "$runtime")"
wait_until xdotool search --onlyvisible --name "^$main_title\$" >/dev/null || fail "no panel window"
# That panel is the user's one process that runs the panel's program: the user has more (its
# bus, and what a desktop starts through it).
program=$(readlink -f "$panel")
user_panel=$(for p in $(pgrep -u "$user"); do
    [ "$(readlink -f "/proc/$p/exe" 2>/dev/null)" != "$program" ] || echo "$p"
done)
[ -n "$user_panel" ] && [ "$(wc -l <<<"$user_panel")" = 1 ] ||
    fail "not one panel of the user's: ${user_panel:-none}; its processes: $(ps -o pid=,args= -u "$user")"

# Root asks, straight through the socket: refused, nothing shown.
reply=$(python3 - "$socket" <<'PY'
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.settimeout(5)
s.connect(sys.argv[1])
try:
    # The panel may refuse before the request is out: then the send itself finds it closed.
    s.sendall(b"history\n")
    print(s.recv(16).decode() or "closed")
except (ConnectionResetError, BrokenPipeError):
    print("closed")
except socket.timeout:
    print("no answer")
PY
)
[ "$reply" = closed ] || fail "root's request got: $reply"
sleep 1
! history_shown || fail "a request from another user showed the history"
grep -q 'another user refused' "$work/panel.log" || fail "the refusal was not said: $(cat "$work/panel.log")"

# Root's own "Verlauf" with that user's runtime folder: not used, a panel of its own starts.
env XDG_RUNTIME_DIR="$runtime" LC_ALL=C.UTF-8 "$panel" --history >"$work/root.log" 2>&1 &
root_panel=$!
pids+=("$root_panel")
wait_until history_shown || fail "root's --history showed no history of its own"
[ -n "$(xdotool search --onlyvisible --pid "$root_panel" --name '^Verlauf$')" ] ||
    fail "the history shown is not root's own panel's"
kill "$root_panel"
wait "$root_panel" 2>/dev/null || true
wait_until sh -c '! xdotool search --onlyvisible --name "^Verlauf\$" >/dev/null 2>&1' ||
    fail "root's history window stayed"

# The panel's own user is heard.
timeout 10 runuser -u "$user" -- env "${user_env[@]}" "$panel" --history || fail "the user's own --history did not end at once"
wait_until history_shown || fail "the user's own request showed no history"
[ "$(xdotool search --onlyvisible --name '^Verlauf$' | wc -l)" = 1 ] || fail "more than one history shown"
shown=$(xdotool getwindowpid "$(xdotool search --onlyvisible --name '^Verlauf$')")
[ "$shown" = "$user_panel" ] ||
    fail "the history shown is not the running panel's (process $shown)"
echo "running panel: another user's request refused, the user's own heard"
