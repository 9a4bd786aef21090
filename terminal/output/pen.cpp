#include "terminal/output/pen.h"

#include <array>
#include <optional>
#include <string_view>

#include "terminal/output/monochrome.h"

namespace {

// On a 256-colour terminal the sixteen ANSI colours are five bytes a change
// where a palette index is eleven; only DOS brown, which ANSI palettes show
// as dark yellow, is worth the palette's #af5f00.
constexpr int kDosBrown = 6;
constexpr int kPaletteBrown = 130;

// The parameters of a lone SGR sequence (CSI params m), or nothing.
std::optional<std::string_view> SgrParameters(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return std::nullopt;
  for (size_t i = 2; i + 1 < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return std::nullopt;
  return s.substr(2, s.size() - 3);
}

// Consecutive SGR sequences say the same as one with all their parameters
// (ECMA-48), two bytes less for each one joined; anything else stays as
// terminfo gave it.
template <size_t N>
std::string JoinSgr(const std::array<std::string_view, N>& parts, size_t count) {
  std::string out;
  bool opened = false;  // parameters written, waiting for their 'm'
  auto close = [&] {
    if (opened) out.push_back('m');
    opened = false;
  };
  for (size_t k = 0; k < count; ++k) {
    const std::string_view part = parts[k];
    const auto params = SgrParameters(part);
    if (!params || params->empty()) {
      close();
      out += part;
    } else {
      out += opened ? ";" : "\x1b[";
      out += *params;
      opened = true;
    }
  }
  close();
  return out;
}

// Turning an attribute off takes sgr0 and setting the rest again.
bool NeedsReset(const Pen& now, const Pen& to) {
  return (now.Bold && !to.Bold) || (now.Blink && !to.Blink) || (now.Reverse && !to.Reverse) ||
         (now.Dim && !to.Dim) || (now.Underline && !to.Underline) || (now.Fg >= 0 && to.Fg < 0) ||
         (now.Bg >= 0 && to.Bg < 0);
}

}  // namespace

ColorMode ColorModeFor(const TerminalCaps& caps, bool noColor) {
  const bool ansi = caps.Has(Cap::setaf) && caps.Has(Cap::setab);
  const bool dos = caps.Has(Cap::setf) && caps.Has(Cap::setb);
  if (noColor || (!ansi && !dos) || caps.Colors < 8) return caps.Has(Cap::dim) ? ColorMode::None : ColorMode::NoneWithoutDim;
  if (caps.Colors >= 256 && ansi) return ColorMode::Palette256;
  if (caps.Colors >= 16) return ColorMode::Sixteen;
  return ColorMode::Eight;
}

Pen PenFor(uint8_t attr, ColorMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  Pen pen;
  pen.Blink = (attr & 0x80) != 0;
  switch (mode) {
    case ColorMode::Palette256:
      pen.Fg = fg == kDosBrown ? kPaletteBrown : AnsiOfDos(fg);
      pen.Bg = bg == kDosBrown ? kPaletteBrown : kAnsiOfDos[bg];
      break;
    case ColorMode::Sixteen:
      pen.Fg = AnsiOfDos(fg);
      pen.Bg = kAnsiOfDos[bg];
      break;
    case ColorMode::Eight:
      pen.Fg = kAnsiOfDos[fg & 7];
      pen.Bg = kAnsiOfDos[bg];
      pen.Bold = (fg & 8) != 0;
      break;
    case ColorMode::None:
    case ColorMode::NoneWithoutDim: {
      const MonochromeLook look = MonochromeLookFor(attr, mode == ColorMode::None);
      pen.Bold = look.Bold;
      pen.Dim = look.Dim;
      pen.Underline = look.Underline;
      pen.Reverse = look.Reverse;
      break;
    }
  }
  return pen;
}

Pen ShownPen(Pen pen, char32_t shows) {
  if (shows == U' ') pen.Underline = false;
  return pen;
}

PenChange ChangePen(const FramePrices& prices, const Pen& from, bool known, const Pen& to, bool asciiSet) {
  if (known && from == to) return {};
  Pen now = from;
  std::array<std::string_view, 8> parts;
  size_t count = 0;
  const bool reset = !known || NeedsReset(now, to);
  // The reset as "0" among the new pen's parameters, where sgr0 does no
  // more than that or what it does more is done already.
  const bool penOnly = reset && !prices.Sgr0Pen.empty() && (asciiSet || !prices.Sgr0Sets);
  if (reset) {
    parts[count++] = penOnly ? prices.Sgr0Pen : prices.Sgr0;
    now = Pen{};
  }
  if (to.Bold && !now.Bold) parts[count++] = prices.Bold;
  if (to.Blink && !now.Blink) parts[count++] = prices.Blink;
  if (to.Reverse && !now.Reverse) parts[count++] = prices.Rev;
  if (to.Dim && !now.Dim) parts[count++] = prices.Dim;
  if (to.Underline && !now.Underline) parts[count++] = prices.Smul;
  if (to.Fg >= 0 && to.Fg != now.Fg) parts[count++] = prices.Foreground(to.Fg);
  if (to.Bg >= 0 && to.Bg != now.Bg) parts[count++] = prices.Background(to.Bg);
  std::string bytes = JoinSgr(parts, count);
  // Alone, the reset's 0 goes without saying.
  if (penOnly && count == 1) bytes = "\x1b[m";
  return {std::move(bytes), reset && !penOnly && !prices.Sgr0.empty()};
}
