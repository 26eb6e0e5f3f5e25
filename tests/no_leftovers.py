#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Runs a command (a test suite) as a subreaper, so that every process it starts and leaves
# behind becomes our child however it was started (double forks, other users, a bus that
# autolaunched). When the command has ended, waits up to GRACE seconds (default 10, from
# TINY13_LEFTOVER_GRACE) for those to end too, then names each one still alive, ends it and
# fails. Otherwise exits with the command's status.
# Usage: no_leftovers.py COMMAND [ARGS...]
import ctypes
import os
import pwd
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def children_of(pid):
    """The pids whose parent is pid, from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        # The name in parentheses may hold spaces and parentheses: the fields after the last ")".
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid and fields[0] != "Z":
            found.append(int(entry))
    return found


def descendants(pid):
    todo, found = children_of(pid), []
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children_of(p))
    return found


def describe(pid):
    try:
        user = pwd.getpwuid(os.stat(f"/proc/{pid}").st_uid).pw_name
    except (OSError, KeyError):
        user = "?"
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        command = ""
    return f"{pid} ({user}) {command or '?'}"


def reap():
    """Reaps every child that has ended; returns {pid: status}."""
    ended = {}
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return ended
        if pid == 0:
            return ended
        ended[pid] = status


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: no_leftovers.py COMMAND [ARGS...]")
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit(f"no_leftovers.py: prctl: {os.strerror(ctypes.get_errno())}")
    grace = float(os.environ.get("TINY13_LEFTOVER_GRACE", "10"))
    child = os.fork()
    if child == 0:
        try:
            os.execvp(sys.argv[1], sys.argv[1:])
        except OSError as e:
            print(f"no_leftovers.py: {sys.argv[1]}: {e.strerror}", file=sys.stderr)
            os._exit(127)
    # Ctrl-C reaches the command from the terminal; a TERM sent to us is passed on.
    signal.signal(signal.SIGINT, signal.SIG_IGN)
    signal.signal(signal.SIGTERM, lambda *_: os.kill(child, signal.SIGTERM))
    # Orphans that end while the command runs are reaped here too.
    while True:
        try:
            pid, status = os.waitpid(-1, 0)
        except InterruptedError:
            continue
        if pid == child:
            break
    code = os.waitstatus_to_exitcode(status)
    code = 128 - code if code < 0 else code

    me = os.getpid()
    deadline = time.monotonic() + grace
    while True:
        reap()
        left = descendants(me)
        if not left or time.monotonic() >= deadline:
            break
        time.sleep(0.1)
    if not left:
        sys.exit(code)
    sys.stdout.flush()
    print(f"FAIL: {len(left)} process(es) started by the tests still ran {grace:g} s after them:",
          file=sys.stderr)
    for pid in left:
        print(f"  {describe(pid)}", file=sys.stderr)
    for pid in left:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    time.sleep(0.5)
    reap()
    sys.exit(code or 1)


main()
