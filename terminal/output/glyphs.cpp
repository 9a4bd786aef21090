#include "terminal/output/glyphs.h"

#include "terminal/cp437.h"

bool IsBoxGlyph(uint8_t code) { return (code >= 0xB0 && code <= 0xDF) || code == 0xFE; }

TerminalGlyph GlyphFor(uint8_t code, bool unicode, const TerminalCaps& caps, bool narrowBoxes) {
  TerminalGlyph glyph;
  const char cell = static_cast<char>(code);
  if (unicode && narrowBoxes && IsBoxGlyph(code)) {
    glyph.Bytes = std::string(1, Cp437Ascii(code));
    glyph.Shows = static_cast<char32_t>(glyph.Bytes[0]);
    return glyph;
  }
  if (unicode) {
    glyph.Shows = Cp437Glyph(code);
    glyph.Bytes = Cp437Text({&cell, 1}, true);
    return glyph;
  }
  const char name = Cp437LineDrawing(code);
  const std::string& acsc = caps.Get(Cap::acsc);
  if (name != 0 && caps.Has(Cap::smacs) && caps.Has(Cap::rmacs)) {
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const auto sent = static_cast<unsigned char>(acsc[i + 1]);
      if (acsc[i] != name || sent < 0x20 || sent >= 0x7F) continue;
      glyph.Bytes = std::string(1, acsc[i + 1]);
      glyph.Shows = LineDrawingGlyph(name);
      glyph.LineSet = true;
      return glyph;
    }
  }
  glyph.Bytes = Cp437Text({&cell, 1}, false);
  glyph.Shows = static_cast<char32_t>(glyph.Bytes[0]);
  return glyph;
}
