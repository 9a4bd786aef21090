// When a frame may go out, and nothing else: frames merge behind waiting
// input and behind a terminal still busy with the last one, a resize counts
// once the size is quiet, and a stream of input still shows a frame every so
// often. The loop asks before each wait and draws when told.
#pragma once

#include <termios.h>

#include "terminal/loop_base.h"

class FramePacer {
 public:
  // The cells changed: a frame is due from now, unless one is already.
  void Due();
  bool IsDue() const { return due_; }
  void Drawn() { due_ = false; }
  // A stream of input has held the frame due back long enough.
  bool Overdue() const { return due_ && MsSince(dueSince_) >= kFrameBoundMs; }

  // A resize came: frames wait until the size has been quiet.
  void Resized();
  // True once, when the size has been quiet long enough to redraw.
  bool ResizeSettled();
  // How long until a resize settles; -1 when none is settling.
  int ResizeWait() const;

  // Whether the frame due goes out before a wait on writeFd: not while the
  // size settles, nor (unless always) while the terminal has not taken the
  // last one, for up to kOutputBoundMs. A pause shows its frame whatever is
  // waiting.
  bool MayGo(int writeFd, bool always) const;
  // How long a key wait may last before a frame held back for a busy
  // terminal is tried again; -1 when none is held back. *room is set when
  // the wait is for the terminal to take more instead (a pty, which
  // reports nothing queued, holds all it can).
  int FrameWait(int writeFd, const termios& modes, bool* room) const;

 private:
  bool Held() const { return due_ && !resizeSettling_; }

  bool due_ = false;
  Clock::time_point dueSince_;
  bool resizeSettling_ = false;
  Clock::time_point resizedAt_;
};
