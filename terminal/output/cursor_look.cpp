#include "terminal/output/cursor_look.h"

namespace {

// DECSCUSR shapes: blinking underline like the PC cursor, a bar for insert.
constexpr int kDecscusrUnderline = 3;
constexpr int kDecscusrBar = 5;
constexpr int kDecscusrTerminalsOwn = 0;
// Cursor blinking off (att610), which DECSCUSR also decides.
constexpr const char* kBlinkOff = "\x1b[?12l";

}  // namespace

CursorLook CursorLookFor(const TerminalCaps& caps, const OwnShape& own) {
  CursorLook look;
  look.ShapeCap = caps.Get(Cap::Ss);
  look.Show = ExpandCap(caps.Get(Cap::cnorm));
  if (look.ShapeCap.empty()) return look;
  const size_t blink = look.Show.find(kBlinkOff);
  if (blink != std::string::npos) look.Show.erase(blink, std::string(kBlinkOff).size());
  // Se is one fixed shape (a steady block in xterm's entry), whatever the
  // user's profile has.
  if (own.Reported >= 0)
    look.ShapeReset = ExpandCap(look.ShapeCap, own.Reported);
  else if (own.ZeroIsOwn)
    look.ShapeReset = ExpandCap(look.ShapeCap, kDecscusrTerminalsOwn);
  else if (caps.Has(Cap::Se))
    look.ShapeReset = ExpandCap(caps.Get(Cap::Se));
  else
    look.ShapeReset = ExpandCap(look.ShapeCap, kDecscusrTerminalsOwn);
  return look;
}

std::string CursorLook::Shape(const TerminalCaps& caps, bool insert) const {
  if (!ShapeCap.empty()) return ExpandCap(ShapeCap, insert ? kDecscusrBar : kDecscusrUnderline);
  return ExpandCap(caps.Get(insert ? Cap::cvvis : Cap::cnorm));
}
