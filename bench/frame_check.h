// The limit's search against the program's own frame writer on random
// frames: the search should never lose to it, and every answer of the
// search must replay on the test terminal. Where the writer wins, the
// search misses a technique.
#pragma once

#include <string>

#include "limit_writer.h"
#include "terminal/terminal_caps.h"

struct FrameCheck {
  int Frames = 0;
  int NotProven = 0;
  int WriterBelow = 0;       // frames where the frame writer sent fewer bytes
  long WriterBytes = 0;
  long LimitBytes = 0;
  std::string FirstProblem;  // the first frame not proven or lost, described
};

FrameCheck CheckAgainstWriter(const TerminalCaps& caps, const LimitWriter& limit, int frames, unsigned seed);
