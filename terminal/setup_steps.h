// The steps that take the terminal over. Each registers its undo as soon as
// it succeeded, so that a set-up cut short at any step is undone whole, and
// the end undoes every step in reverse.
#pragma once

#include <functional>
#include <vector>

#include "terminal/input/key_queue.h"
#include "terminal/output_queue.h"

class SetupSteps {
 public:
  // A step of the caller's that succeeded.
  void Done(std::function<void()> undo) { undo_.push_back(std::move(undo)); }
  bool Any() const { return !undo_.empty(); }
  // Runs the undo of every step in reverse; safe to call more than once.
  void UndoAll();

  // The failing flags stand in for the step's call failing (in tests).
  //
  // The pipe the signal handlers wake the loop's poll() with, read by keys.
  void OpenWakePipe(KeyQueue& keys, bool failing);
  // The tty's raw modes, once the caller set them (taken).
  void OweModes(bool taken);
  // The screen's restore bytes are owed from the first set-up byte on, so
  // that a set-up cut short is undone whole.
  void OweScreen(bool failing);
  // The terminal once more, for the frames in out only; this process's copy
  // of it, outFd, shared with the shell, stays as it was.
  void OpenFrameFd(OutputQueue& out, int outFd);

 private:
  std::vector<std::function<void()>> undo_;
};
