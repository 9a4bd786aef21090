// What the parts of the terminal loop share, below all of them: the clock,
// the bounds of the waits, and the state of the line (hangup, interrupt) as
// the signal handlers and the tty report it. The frame pacer and the key
// queue both stand on it and never on each other.
#pragma once

#include <chrono>
#include <cstddef>

#include "console/run_error.h"

using Clock = std::chrono::steady_clock;

inline int MsSince(Clock::time_point t) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// How long until the deadline, 0 once it has passed.
inline int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// The shorter of two waits in milliseconds, where -1 is no bound.
inline int Soonest(int a, int b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

// Where the backend's run-time errors are reported.
constexpr ErrorPlace kSetupPlace{0x0003, 0x0011};
constexpr ErrorPlace kModePlace{0x0003, 0x0012};
constexpr ErrorPlace kWritePlace{0x0003, 0x0024};
constexpr ErrorPlace kReadPlace{0x0003, 0x0035};

// A stream of input (a paste, a held key) merges its frames, but still shows
// one at least this often.
constexpr int kFrameBoundMs = 50;
// A frame held back for a terminal that has not taken the last one goes out
// after this long even if the output queue has not emptied.
constexpr int kOutputBoundMs = 1000;
// A resize counts once the size has stayed the same this long: a window
// being dragged sends a storm of them, and the terminal is still settling
// its own screen meanwhile.
constexpr int kResizeQuietMs = 40;
// At the end, how long the last frame's bytes still to go may take. With the
// answers' wait, the restore bytes' (in signals.cpp) and the lines printed
// after them (terminal.h) it keeps an ending within a second whatever the terminal does.
constexpr int kLastFrameWaitMs = 100;
// Bytes held for a terminal that takes nothing, past which a bell is not
// added (a frame waits for the last one to go, so frames never gather).
constexpr size_t kPendingOutBound = 65536;
// At the end, how long the answers to the start-up queries may still take
// before the shell gets the keyboard back (and would get them as typing).
constexpr int kAnswerWaitMs = 150;
// How long the first frame waits for the answers to the start-up queries: a
// terminal that answers nothing costs it once, a later answer changes the
// frames after it.
constexpr int kFirstAnswerWaitMs = 30;

namespace TerminalLine {

// The keyboard is gone: SIGHUP came, or inFd reports the hangup (no SIGHUP
// comes when it is not the controlling terminal).
bool HungUp(int inFd);
// Ends the program with the read fault. Noted first, so that the shell's
// SIGHUP on the way out cannot end the program by the signal instead.
[[noreturn]] void StopHungUp(ErrorPlace place);

}  // namespace TerminalLine
