#!/usr/bin/python3
# SPDX-License-Identifier: MIT
# A tick as a pyserial user would write it, byte by byte: the same exchanges as the panel's
# tick. A benchmark baseline only. Usage: peer_pyserial.py DEVICE TICKS; output as
# tick_runner's.
import resource
import sys
import time

import serial


def cpu():
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_utime + u.ru_stime


def exchange(port, rts, command, count):
    try:
        port.rts = rts
    except OSError:
        pass  # a pseudo-terminal has no modem lines
    port.write(bytes([command]))
    port.flush()
    return b"".join(port.read(1) for _ in range(count))


def main():
    port = serial.Serial(sys.argv[1], 9600, timeout=0.3)
    ticks = int(sys.argv[2])
    cpu0 = cpu()
    for _ in range(ticks):
        start = time.monotonic()
        port.reset_input_buffer()
        exchange(port, True, 56, 2)
        exchange(port, True, 57, 2)
        exchange(port, False, 249, 3)
        f = exchange(port, False, 249, 3)
        ok = len(f) == 3 and f[0] * 256 + f[1] == 1234
        print("%.4f %s" % ((time.monotonic() - start) * 1000, "ok" if ok else "bad"))
    print("cpu %.6f" % (cpu() - cpu0))


main()
