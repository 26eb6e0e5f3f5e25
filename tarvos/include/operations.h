// SPDX-License-Identifier: MIT
#pragma once

// The ten operations of the serial library, once. X(name) is applied to each; their types come
// from tarvos.h. The loader, the version script of the library and of its recording stand-in
// are all made from this list, and from the optional ones' below.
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

// Beside the ten, optional: an older library lacks them, so a caller looks each up by name and
// does without it when it is not there. Their types come from tarvos.h too.
#define TARVOS_OPTIONAL_OPERATIONS(X)                                                              \
    X(LASTERROR)                                                                                   \
    X(LASTREASON)
