// SPDX-License-Identifier: MIT
#include "fake_tarvos.h"

// Defined against the library's own declarations: a type that differs does not compile.
#include "tarvos.h"

#include <deque>
#include <sstream>

namespace {

// Shared by the control functions in namespace fake and the library functions below: the control
// side sets results and replies, and a library call records itself first, then answers from here.
struct State {
    std::vector<std::string> calls;
    std::deque<int> replies;
    std::int16_t openResult = 1;
    std::string openReason;
    std::string openKind;
    std::function<void(const std::string &)> observer;
};

// Built on first use, so it is ready even for a call made while another file's statics are being
// initialised.
State &state() {
    static State s;
    return s;
}

// The line is stored before the observer runs, so calls() already includes it there. The library
// function answers only afterwards, so an observer can still queue the reply for the READBYTE it
// is being told about.
template <typename T> void record(const char *name, const T &argument) {
    std::ostringstream line;
    line << name << ' ' << argument;
    state().calls.push_back(line.str());
    if (state().observer)
        state().observer(state().calls.back());
}

void record(const char *name) {
    state().calls.emplace_back(name);
    if (state().observer)
        state().observer(state().calls.back());
}

} // namespace

namespace fake {

void reset() {
    // A fresh State also drops the observer and both reason texts.
    state() = State{};
}
void setOpenResult(std::int16_t result) {
    state().openResult = result;
}
void setOpenReason(const std::string &reason, const std::string &kind) {
    state().openReason = reason;
    state().openKind = kind;
}
void queueReplies(const std::vector<int> &bytes) {
    // Appended behind the bytes not yet read: with 1 and 2 waiting, queueing 3 makes READBYTE give
    // 1, 2, 3.
    state().replies.insert(state().replies.end(), bytes.begin(), bytes.end());
}
std::size_t pendingReplies() {
    return state().replies.size();
}
std::vector<std::string> calls() {
    return state().calls;
}
void setObserver(std::function<void(const std::string &)> observer) {
    state().observer = std::move(observer);
}

} // namespace fake

extern "C" {

int16_t OPENCOM(const char *settings) {
    record("OPENCOM", settings ? settings : "(null)");
    return state().openResult;
}
void CLOSECOM() {
    record("CLOSECOM");
}
void TIMEOUTS(int16_t ms) {
    record("TIMEOUTS", ms);
}
void TIMEINIT() {
    record("TIMEINIT");
}
void DTR(int16_t on) {
    record("DTR", on);
}
void RTS(int16_t on) {
    record("RTS", on);
}
void DELAY(double ms) {
    // Default stream formatting drops a needless decimal point: 100.0 is recorded as "DELAY 100".
    record("DELAY", ms);
}
void SENDBYTE(int16_t value) {
    record("SENDBYTE", value);
}
int16_t READBYTE() {
    record("READBYTE");
    if (state().replies.empty())
        return -1;
    const int value = state().replies.front();
    state().replies.pop_front();
    // A queued -1 reads like an empty queue but uses up one entry, so 5, -1, 7 scripts a missing
    // reply between two bytes.
    return static_cast<int16_t>(value);
}
void CLEARBUFFER() {
    record("CLEARBUFFER");
}
#ifndef TARVOS_FAKE_WITHOUT_LASTERROR
const char *LASTERROR() {
    // Points into the shared state, so the text holds only until the next setOpenReason or reset.
    return state().openReason.c_str();
}
const char *LASTREASON() {
    return state().openKind.c_str();
}
#endif

} // extern "C"
