#include "terminal/cursor_look.h"

namespace {

// DECSCUSR shapes: blinking underline like the PC cursor, a bar for insert.
constexpr int kDecscusrUnderline = 3;
constexpr int kDecscusrBar = 5;
constexpr int kDecscusrTerminalsOwn = 0;
// Ss as xterm's entry has it, for terminals that obey it without saying so.
constexpr const char* kDecscusr = "\x1b[%p1%d q";
// Cursor blinking off (att610), which DECSCUSR also decides.
constexpr const char* kBlinkOff = "\x1b[?12l";

}  // namespace

CursorLook CursorLookFor(const TerminalCaps& caps, bool decscusr) {
  CursorLook look;
  look.ShapeCap = caps.Has(Cap::Ss) ? caps.Get(Cap::Ss) : decscusr ? kDecscusr : "";
  look.Show = ExpandCap(caps.Get(Cap::cnorm));
  if (look.ShapeCap.empty()) return look;
  const size_t blink = look.Show.find(kBlinkOff);
  if (blink != std::string::npos) look.Show.erase(blink, std::string(kBlinkOff).size());
  look.ShapeReset = caps.Has(Cap::Ss) && caps.Has(Cap::Se) ? ExpandCap(caps.Get(Cap::Se))
                                                            : ExpandCap(look.ShapeCap, kDecscusrTerminalsOwn);
  return look;
}

std::string CursorLook::Shape(const TerminalCaps& caps, bool insert) const {
  if (!ShapeCap.empty()) return ExpandCap(ShapeCap, insert ? kDecscusrBar : kDecscusrUnderline);
  return ExpandCap(caps.Get(insert ? Cap::cvvis : Cap::cnorm));
}
