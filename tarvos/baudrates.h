// SPDX-License-Identifier: MIT
#pragma once

// The line speeds the library accepts, once: the settings parser takes exactly these, and each
// backend maps exactly these (termios: B<rate>), so no accepted rate can fall through to a
// default. X(rate) is applied to each.
#define TARVOS_BAUD_RATES(X)                                                                       \
    X(50)                                                                                          \
    X(75)                                                                                          \
    X(110)                                                                                         \
    X(134)                                                                                         \
    X(150)                                                                                         \
    X(200)                                                                                         \
    X(300)                                                                                         \
    X(600)                                                                                         \
    X(1200)                                                                                        \
    X(1800)                                                                                        \
    X(2400)                                                                                        \
    X(4800)                                                                                        \
    X(9600)                                                                                        \
    X(19200)                                                                                       \
    X(38400)                                                                                       \
    X(57600)                                                                                       \
    X(115200)                                                                                      \
    X(230400)                                                                                      \
    X(460800)                                                                                      \
    X(500000)                                                                                      \
    X(921600)                                                                                      \
    X(1000000)                                                                                     \
    X(2000000)
