// SPDX-License-Identifier: MIT
#pragma once

// The ten operations of the serial library, once. X(name) is applied to each; their types come
// from tarvos.h. The loader, the version script of the library and of its recording stand-in
// are all made from this list.
#define TARVOS_OPERATIONS(X)                                                                       \
    X(OPENCOM)                                                                                     \
    X(CLOSECOM)                                                                                    \
    X(TIMEOUTS)                                                                                    \
    X(TIMEINIT)                                                                                    \
    X(DTR)                                                                                         \
    X(RTS)                                                                                         \
    X(DELAY)                                                                                       \
    X(SENDBYTE)                                                                                    \
    X(READBYTE)                                                                                    \
    X(CLEARBUFFER)
