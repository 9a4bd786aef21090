// When a frame may go out, and nothing else: frames merge behind waiting
// input and behind a terminal still busy with the last one, a resize counts
// once the size is quiet, and a stream of input still shows a frame every so
// often. The loop asks before each wait and draws when told; it gives the
// time, and the terminal's output line is asked only when nothing else
// decides.
#pragma once

#include <termios.h>

#include "terminal/loop_base.h"

// What the pacer asks of the terminal's output.
class OutputLine {
 public:
  // Bytes written that the line has not sent yet (a serial line's queue).
  virtual int Queued() const = 0;
  // Still busy with what it was sent: a queue that has not drained, or a
  // pty that holds all it can.
  virtual bool Busy() const = 0;
  // The line's speed in bytes a second.
  virtual int BytesPerSecond() const = 0;

 protected:
  ~OutputLine() = default;
};

// The output of a tty: fd, at the speed its modes say.
class TtyOutputLine final : public OutputLine {
 public:
  TtyOutputLine(int fd, const termios& modes) : fd_(fd), modes_(modes) {}
  int Queued() const override;
  bool Busy() const override;
  int BytesPerSecond() const override;

 private:
  int fd_;
  const termios& modes_;
};

// How long a key wait may last for a frame held back for a busy terminal.
struct FrameWait {
  int WaitMs = -1;  // -1: no frame is held back
  // The wait is for the terminal to take more (a pty, which reports nothing
  // queued, holds all it can), not for its queue to drain.
  bool ForRoom = false;
};

class FramePacer {
 public:
  // The cells changed: a frame is due from now, unless one is already.
  void Due(Clock::time_point now);
  void Drawn() { due_ = false; }
  // A stream of input has held the frame due back long enough.
  bool Overdue(Clock::time_point now) const { return due_ && MsBetween(dueSince_, now) >= kFrameBoundMs; }

  // A resize came: frames wait until the size has been quiet.
  void Resized(Clock::time_point now);
  // True once, when the size has been quiet long enough to redraw.
  bool ResizeSettled(Clock::time_point now);
  // How long until a resize settles; -1 when none is settling.
  int ResizeWait(Clock::time_point now) const;

  // Whether the frame due goes out before a wait: not while the size
  // settles, nor (unless always) while the terminal has not taken the last
  // one, for up to kOutputBoundMs. A pause shows its frame whatever is
  // waiting.
  bool MayGo(Clock::time_point now, bool always, const OutputLine& line) const;
  // How long a key wait may last before a frame held back for a busy
  // terminal is tried again.
  FrameWait WaitForFrame(Clock::time_point now, const OutputLine& line) const;

 private:
  bool Held() const { return due_ && !resizeSettling_; }
  static int MsBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
  }

  bool due_ = false;
  Clock::time_point dueSince_;
  bool resizeSettling_ = false;
  Clock::time_point resizedAt_;
};
