// The monochrome look: every attribute shown with bold, dim, underline and
// reverse video alone, where NO_COLOR asks for it or the terminal has no
// colours, chosen so that what the colours tell apart on the program's
// screens stays apart. The cells keep their colours; only the look changes.
#pragma once

#include <cstdint>

struct MonochromeLook {
  bool Bold = false;
  bool Dim = false;
  bool Underline = false;
  bool Reverse = false;
  bool operator==(const MonochromeLook&) const = default;
};

// hasDim: the terminal can show faint text (terminfo's dim); where it
// cannot, underline stands in for it.
MonochromeLook MonochromeLookFor(uint8_t attr, bool hasDim);

// NO_COLOR's convention: set and not empty.
bool NoColorRequested(const char* value);
