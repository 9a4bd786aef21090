// How the cursor looks on this terminal, decided in one place for the frame
// writer and for the set-up and restore bytes: whether a shape sequence (Ss,
// or DECSCUSR where the terminal obeys it) sets it, how it is shown, and how
// the terminal gets its own shape back.
#pragma once

#include <string>

#include "terminal/terminal_caps.h"

// What the terminal tells of the user's own cursor shape, for the way out.
struct OwnShape {
  int Reported = -1;       // its DECSCUSR shape, as DECRQSS answered; -1 none
  bool ZeroIsOwn = false;  // DECSCUSR 0 is the shape of the user's profile, not a fixed one
};

struct CursorLook {
  // Ss; empty where the shape comes from cvvis and cnorm instead.
  std::string ShapeCap;
  // cnorm; where a shape sequence follows, without its blink-off (xterm's
  // cnorm stops the blinking), which that sequence would undo at once.
  std::string Show;
  // What puts the user's own shape back: the shape the terminal reported;
  // without one, DECSCUSR 0 where that is the user's, else Se, its stand-in,
  // or the shape sequence's 0; nothing where the shape was never set.
  std::string ShapeReset;

  // The PC's cursor: a blinking underline, a bar for insert.
  std::string Shape(const TerminalCaps& caps, bool insert) const;
};

// caps as the terminal's identity has patched them (an Ss of DECSCUSR where
// the terminal obeys it without saying so, and an Se beside every Ss).
CursorLook CursorLookFor(const TerminalCaps& caps, const OwnShape& own = {});
