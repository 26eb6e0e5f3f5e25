/* SPDX-License-Identifier: MIT */
/*
 * tarvos.h - a small serial-port library with a C interface.
 *
 * The library holds at most one open port at a time; no handle is passed.
 * Every operation may be called with no port open: it then returns at once
 * and does nothing (READBYTE returns -1).
 *
 * All integers are 16-bit signed and passed by value. Times are in
 * milliseconds. The library is not thread-safe: call it from one thread.
 *
 * Which device COM<n> names, first match winning (read at every OPENCOM):
 *   TARVOS_COM<n>          e.g. TARVOS_COM3=/dev/ttyUSB0;
 *   the user's port map    $XDG_CONFIG_HOME/tarvos/ports (~/.config/tarvos/ports);
 *   the system's port map  /etc/tarvos/ports ($TARVOS_SYSTEM_PORTS names another);
 *   otherwise              /dev/ttyS<n-1>.
 * A map has one mapping a line, "COM3 = /dev/serial/by-id/usb-...", blank lines
 * and # comments (a # after a blank ends a line's text too: "COM3 = sim # demo");
 * a bad line is reported once on standard error and skipped, and a port whose
 * only line in a map was skipped is not opened (LASTREASON "mapline"), rather
 * than taken from the next map or the default.
 * tarvos-ports lists the serial devices present and sets the user's map.
 *
 * The device "sim" (TARVOS_COM3=sim, or "COM3 = sim" in a map, in any case) is no device:
 * it is tiny13-sim's simulated board inside the library, on every system. It
 * answers as tiny13-sim does, on a line of the port's rate and frame: each
 * byte takes its time (1.04 ms at 9600 8N1), a reply comes only once its
 * command is whole, READBYTE waits for it as on a wire, with its time-out.
 * The board sees DTR and RTS change when they would on the line (it answers
 * whatever their level) and stays on from one OPENCOM to the next.
 *   TARVOS_SIM     its options, tiny13-sim's, read at every OPENCOM, e.g.
 *                  TARVOS_SIM="--adc2 512 --silent":
 *                  --adc2 N, --adc3 N, --freq N  fix a reading (0 to 65535);
 *                      unfixed they drift as tiny13-sim's do: a potentiometer
 *                      swept, the PWM through an RC filter, a wandering 1000;
 *                  --seed N     the noise's seed (default 1);
 *                  --silent     never answer; --stray N, --cut N: one byte
 *                      more, or one less, in every Nth reply;
 *                  --log FILE   append every byte in and out, a line each,
 *                      in tiny13-sim's log format.
 *                  Words are separated by blanks; double quotes hold a value
 *                  with blanks together. A bad option fails OPENCOM with one
 *                  line on standard error; other options make a new board.
 *
 *   TARVOS_TRACE   file to which every call is appended, one line each: the
 *                  steady clock in ms (three decimals, a decimal point in any
 *                  locale), the call, its argument and result. On Linux it is
 *                  a regular file (created if missing), a FIFO, or /dev/stdout
 *                  or /dev/stderr (also as /dev/fd/1, /dev/fd/2); a symbolic
 *                  link is not followed and any other device is refused,
 *                  unopened. Opening and writing it never block; a trace that
 *                  cannot be opened or written (a pipe whose reader has gone
 *                  included: the library never raises SIGPIPE in its host, nor
 *                  changes its handling) is said once on standard error and
 *                  dropped. On Windows the path may hold any letters, and
 *                  quotes around the whole value (as cmd's set
 *                  TARVOS_TRACE="..." leaves them) are taken off.
 */
#ifndef TARVOS_H
#define TARVOS_H

#include <stdint.h>

/* TARVOS_BUILDING is defined only while the library itself is compiled: it exports the
 * operations then, and callers import them. */
#if defined(_WIN32)
#if defined(TARVOS_BUILDING)
#define TARVOS_API __declspec(dllexport)
#else
#define TARVOS_API __declspec(dllimport)
#endif
#elif defined(TARVOS_BUILDING)
#define TARVOS_API __attribute__((visibility("default")))
#else
#define TARVOS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Opens a port. `settings` must read exactly COM<n>:<baud>,<parity>,<data>,<stop>
 * with n from 1 to 255 in decimal digits (no leading zero), baud a standard
 * rate such as 9600, parity N, E or O (in either case), data bits 7 or 8,
 * stop bits 1 or 2, e.g. "COM3:9600,N,8,1". Any other text returns 0 and
 * touches no file or device. Only a terminal that may be a serial port is
 * opened: a regular file, FIFO, directory, socket, dangling link, /dev/ptmx,
 * /dev/tty, /dev/console, a virtual console, the kernel's console
 * (/sys/class/tty/console/active) and any character device that sysfs does
 * not list as a terminal are refused before anything is opened, and so is a
 * device that another process is seen to hold (the scan reads /proc's links
 * and never enters another file system). The port is opened exclusively (on a
 * pseudo-terminal by its lock only: its exclusive flag would outlive a crashed
 * caller), in raw mode, without flow control, and the
 * driver is asked for low latency (a USB adapter then passes on received bytes
 * after 1 ms instead of its 16 ms default; restored at CLOSECOM).
 * A port that is already open is closed first.
 * Returns 1 when the port is open, 0 when it is not; on failure one line on
 * standard error names the port, the device, the reason and what to do.
 */
TARVOS_API int16_t OPENCOM(const char *settings);

/* Lets output still queued leave for up to 0.5 s, discards what is left (so
 * a stalled device cannot hold the close), and closes the port. No port
 * open: does nothing. */
TARVOS_API void CLOSECOM(void);

/* Sets how long READBYTE waits for a byte, in ms (default 1000; negative
 * counts as 0). Applies also when no port is open, to the next port. */
TARVOS_API void TIMEOUTS(int16_t ms);

/* Kept for callers that initialise timing after opening; nothing to do. */
TARVOS_API void TIMEINIT(void);

/* Sets the DTR line off (0) or on (any other value). A change waits first
 * until the bytes sent before it have left the driver; a call for the level
 * the line already has makes no system call (the level is unknown after each
 * open). No port open, or a device without modem lines (a pseudo-terminal):
 * does nothing. */
TARVOS_API void DTR(int16_t on);

/* Sets the RTS line off (0) or on (any other value); as DTR otherwise. */
TARVOS_API void RTS(int16_t on);

/* Waits until the bytes sent have left the driver, so that the pause is a gap
 * on the wire, then returns after `ms` milliseconds (fractions count); NaN,
 * zero or negative pause not at all. Works with or without a port. */
TARVOS_API void DELAY(double ms);

/* Hands `value` (0 to 255) to the driver as one byte, waiting only for room
 * in its buffer (at most 1 s), not for the wire: DELAY, DTR, RTS and CLOSECOM
 * wait for the wire. A value outside 0 to 255 is not sent. No port open: does
 * nothing. */
TARVOS_API void SENDBYTE(int16_t value);

/* Returns the next received byte (0 to 255), waiting up to the time-out set
 * by TIMEOUTS. Returns -1 when no byte arrives in time, and at once when no
 * port is open. A device that has gone (adapter unplugged, peer hung up)
 * closes the port. */
TARVOS_API int16_t READBYTE(void);

/* Drops received bytes not yet read, in the library and in the driver.
 * No port open: does nothing. */
TARVOS_API void CLEARBUFFER(void);

/*
 * Beside the ten, and optional: older builds of the library lack them, so a
 * caller looks each up by name and does without it when it is not there.
 *
 * Why the last OPENCOM returned 0, as one line of UTF-8 text that a user can
 * act on: the port, the reason and what to do; the same words as the line on
 * standard error, without its "tarvos: ". Empty before the first OPENCOM and
 * after one that opened the port. The text stays valid until the next OPENCOM.
 * Works with or without a port. What it echoes (the settings text, a device
 * from TARVOS_COM<n> or a map, TARVOS_SIM, a file name) is shown in double
 * quotes, cut, with control characters and bytes that are no UTF-8 as \xNN;
 * the whole line is at most 4096 bytes. Its words are English and may change
 * from one version to the next: a program that says the reason in its own
 * words asks LASTREASON.
 */
TARVOS_API const char *LASTERROR(void);

/*
 * The kind of the same failure, as one of the words below, which stay from
 * version to version; some are followed by a blank and a detail (one line of
 * UTF-8, without quotes). Empty exactly when LASTERROR is. Valid until the next
 * OPENCOM. A word that a caller does not know (a newer library may add some)
 * is best taken as "failed".
 *   number     the settings text's port number is missing or not 1 to 255
 *              (such as "COMCOM3:9600,N,8,1");
 *   setting    the settings text is no port setting in another way;
 *   absent     nothing is there: no such device or port (an adapter that is
 *              not plugged in, a UART that the machine does not have);
 *   busy       another program holds the port; detail: its name, when seen;
 *   denied     the user may not open the device; detail: the group that
 *              may, when joining it would do;
 *   notserial  the name names something that is no serial port (a file, a
 *              console, a device of another kind);
 *   mapline    a port map's line for this port was skipped as bad, so the
 *              port was not opened; detail: the map and line, "FILE:LINE";
 *   sim        the simulated board cannot start: TARVOS_SIM is bad or its
 *              --log file cannot be opened;
 *   failed     anything else; LASTERROR says what.
 */
TARVOS_API const char *LASTREASON(void);

#ifdef __cplusplus
}
#endif

#endif /* TARVOS_H */
