// What the terminal shows for a cell's character and the bytes that make it
// show that. A Unicode terminal gets the code page 437 glyph in UTF-8;
// otherwise 7-bit bytes only: the terminal's line-drawing set (acsc) where
// it has the shape, an ASCII look-alike for the rest.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/terminal_caps.h"

struct TerminalGlyph {
  std::string Bytes;
  char32_t Shows = 0;     // what appears, as Unicode
  bool LineSet = false;   // sent between smacs and rmacs
};
// narrowBoxes: frame, shade and block glyphs get their ASCII stand-ins on a
// Unicode terminal too, one that draws them two cells wide.
TerminalGlyph GlyphFor(uint8_t code, bool unicode, const TerminalCaps& caps, bool narrowBoxes = false);
// A frame, shade or block glyph, which terminals set to show ambiguous-width
// characters wide draw in two cells.
bool IsBoxGlyph(uint8_t code);
