// The pen: the attributes the terminal writes and erases with (colours,
// bold, blink, reverse, dim, underline), the colour mode that turns the DOS
// attributes into it, and the SGR bytes that change it, joined into as few
// sequences as ECMA-48 allows.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/output/frame_prices.h"
#include "terminal/terminal_caps.h"

// None: no colours, the monochrome look; NoneWithoutDim: the same on a
// terminal that cannot show faint text.
enum class ColorMode { None, NoneWithoutDim, Eight, Sixteen, Palette256 };

// How an attribute looks on this terminal. Colours are terminal colour
// numbers, -1 the terminal's default.
struct Pen {
  int Fg = -1;
  int Bg = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  bool Dim = false;
  bool Underline = false;
  bool operator==(const Pen&) const = default;
};

// noColor: the user asked for no colours (NO_COLOR), whatever the terminal has.
ColorMode ColorModeFor(const TerminalCaps& caps, bool noColor = false);
Pen PenFor(uint8_t attr, ColorMode mode);
// The pen a cell showing `shows` is drawn with: underline marks text only,
// so a blank of an underlined attribute is a plain blank.
Pen ShownPen(Pen pen, char32_t shows);

struct PenChange {
  std::string Bytes;
  // The change begins with sgr0, which may reset more than the pen (it
  // leaves the line-drawing set on xterm).
  bool Resets = false;
};
// The bytes that take the terminal's pen from `from` (not known: whatever
// it is) to `to`; nothing where they are the same. asciiSet: the terminal's
// character set is known to be ASCII, so a reset needs only sgr0's pen part.
PenChange ChangePen(const FramePrices& prices, const Pen& from, bool known, const Pen& to, bool asciiSet = false);
