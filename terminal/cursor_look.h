// How the cursor looks on this terminal, decided in one place for the frame
// writer and for the set-up and restore bytes: whether a shape sequence (Ss,
// or DECSCUSR where the terminal obeys it) sets it, how it is shown, and how
// the terminal gets its own shape back.
#pragma once

#include <string>

#include "terminal/terminal_caps.h"

struct CursorLook {
  // Ss, or DECSCUSR's as xterm's entry has it; empty where the shape comes
  // from cvvis and cnorm instead.
  std::string ShapeCap;
  // cnorm; where a shape sequence follows, without its blink-off (xterm's
  // cnorm stops the blinking), which that sequence would undo at once.
  std::string Show;
  // What puts the terminal's own shape back: Se, or the shape sequence's 0;
  // nothing without a shape sequence.
  std::string ShapeReset;

  // The PC's cursor: a blinking underline, a bar for insert.
  std::string Shape(const TerminalCaps& caps, bool insert) const;
};

// decscusr: the terminal is known to obey DECSCUSR though terminfo has no Ss.
CursorLook CursorLookFor(const TerminalCaps& caps, bool decscusr);
