#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command as the ordinary account that scripts/test tests as when it runs as root
# (TINY13_TEST_USER), in the session it made for it (TINY13_TEST_SESSION: a fresh HOME, XDG
# folders and TMPDIR) and with a clean environment, as a desktop session starts it. Without
# those two, or when not root, it runs the command as the caller.
# Usage: tests/as_user.sh COMMAND [ARGS...]
set -euo pipefail
if [ "$(id -u)" -ne 0 ] || [ -z "${TINY13_TEST_USER:-}" ] || [ -z "${TINY13_TEST_SESSION:-}" ]; then
    exec "$@"
fi
user=$TINY13_TEST_USER session=$TINY13_TEST_SESSION
exec setpriv --reuid="$user" --regid="$user" --init-groups -- env -i \
    PATH=/usr/local/bin:/usr/bin:/bin HOME="$session/home" USER="$user" LOGNAME="$user" \
    SHELL=/bin/sh LANG="${LANG:-C.UTF-8}" ${TERM:+"TERM=$TERM"} \
    XDG_CONFIG_HOME="$session/config" XDG_CACHE_HOME="$session/cache" \
    XDG_DATA_HOME="$session/data" XDG_STATE_HOME="$session/state" \
    XDG_RUNTIME_DIR="$session/runtime" TMPDIR="$session/tmp" "$@"
