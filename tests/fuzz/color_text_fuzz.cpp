// Properties of the colour-code functions, with ParseLeadingInt checked
// against a small reference model of the number conversion.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/headless.h"
#include "toolkit/color_text.h"
#include "toolkit/settings.h"

namespace {

// Reads the input as a width and a text of up to 255 bytes, and aborts when a property fails.
// VisibleLength, FitToWidth and ParseLeadingInt are checked on the text first; then a copy is
// written to a headless console and its cells compared with VisibleCharacters. That helper steps
// by ColorCodeAt, so it shows that the functions agree with one another, while ReferenceParse
// works out its number on its own.
void Require(bool ok) {
  if (!ok) std::abort();
}

// Reports the value or the 1-based position where the conversion fails.
struct Conversion {
  std::optional<int32_t> Value;
  size_t FailAt = 0;
};

Conversion Convert(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  if (i == s.size()) return {std::nullopt, i + 1};
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    if (++i == s.size()) return {std::nullopt, i + 1};
  }
  const bool hex = s[i] == '$';
  if (hex && ++i == s.size()) return {std::nullopt, i + 1};
  int64_t value = 0;
  const size_t first = i;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return {std::nullopt, i + 1};
    // Tested before the multiplication, so a hex value stays below 2^32: $FFFFFFFF passes, a ninth
    // significant digit fails. Decimal 3000000000 fails at its tenth digit, because 300000000 is
    // already past 2^28.
    if (value >= (int64_t{1} << 28)) return {std::nullopt, i + 1};
    value = value * (hex ? 16 : 10) + digit;
  }
  if (i == first) return {std::nullopt, i + 1};
  if (hex) {
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(value));
    // Negated as unsigned, since -$80000000 would overflow a signed negation; here it wraps to the
    // same value.
    return {negative ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : v, 0};
  }
  const int64_t signedValue = negative ? -value : value;
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return {std::nullopt, s.size() + 1};
  return {static_cast<int32_t>(signedValue), 0};
}

int32_t ReferenceParse(const std::string& text) {
  const Conversion first = Convert(text);
  if (first.Value) return *first.Value;
  // Keeps what precedes the failure: "12ab" fails at 3 and leaves "12". A failure at size + 1
  // leaves the text whole, so 2147483648 fails again and gives 0.
  const std::string cut = text.substr(0, first.FailAt - 1);
  if (cut.empty()) return 0;
  const Conversion second = Convert(cut);
  return second.Value.value_or(0);
}

std::string VisibleCharacters(const std::string& text) {
  std::string visible;
  for (size_t i = 0; i < text.size();) {
    const size_t code = ColorCodeAt(text, i);
    if (code) {
      i += code;
      continue;
    }
    visible += text[i++];
  }
  return visible;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Ranges from -256 to 255, so negative widths are covered; only the lowest bit of the second
  // byte counts.
  const auto width = static_cast<int16_t>(static_cast<int8_t>(data[0]) * 2 + (data[1] & 1));
  std::string text(reinterpret_cast<const char*>(data + 2), std::min<size_t>(size - 2, 255));

  const int visible = VisibleLength(text);
  Require(visible >= 0 && static_cast<size_t>(visible) <= text.size());
  Require(static_cast<size_t>(visible) == VisibleCharacters(text).size());

  const std::string fitted = FitToWidth(text, width);
  Require(fitted.size() <= 255);
  if (width < 0) Require(fitted.empty());
  if (width >= 0 && VisibleLength(fitted) != width) Require(fitted.size() == 255 || visible == 0);

  Require(ParseLeadingInt(text) == ReferenceParse(text));

  // Control characters move the cursor instead of showing, so they are left
  // out of the check that what is written is exactly what is visible.
  std::string printable = text;
  for (char& c : printable)
    if (static_cast<uint8_t>(c) < 32) c = 'x';
  HeadlessConsole console;
  ConsoleStart(console);
  ResetToolkitSettings();
  // Zeroed so that a cell written past the expected text is noticed below.
  for (auto& cell : Console.Cells) cell.Ch = 0;
  WriteColored(printable);
  const std::string expected = VisibleCharacters(printable);
  for (size_t i = 0; i < static_cast<size_t>(ScreenCellCount); ++i)
    Require(Console.Cells[i].Ch == (i < expected.size() ? static_cast<uint8_t>(expected[i]) : 0));
  ConsoleStop();
  return 0;
}
