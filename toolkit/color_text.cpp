// Colour-code text: "%FFB%" inside a text changes the attribute instead of
// showing. Every operation reads codes the same way, through ColorCodeAt.
#include "color_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "console/console.h"
#include "settings.h"
#include "video.h"

namespace {

// Measures, fits and writes texts in which a five-character code changes the colour, and reads the
// number a text starts with. The walking loops ask ColorCodeAt at each position and step over a
// whole code or one visible character, so measuring, cutting and writing agree on what shows.
// Writing sets Console.CurrentAttr and does not restore it, so the last colour outlives the call.
// The number conversion knows nothing of colour codes.
constexpr size_t CodeLength = 5;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c) { return c - '0'; }

// A text holds at most 255 characters; anything beyond cannot exist in one.
std::string AsText(std::string text) {
  // A code split by this cut loses its closing "%" and from then on counts as visible characters.
  if (text.size() > MaxTextLength) text.resize(MaxTextLength);
  return text;
}

uint8_t AttributeOfCodeAt(const std::string& text, size_t i) {
  const int foreground = DigitValue(text[i + 1]) * 10 + DigitValue(text[i + 2]);
  return ColorCodeAttribute(foreground, DigitValue(text[i + 3]));
}

// Codes are copied without using up width, so "%140%abc" cut to 2 gives "%140%ab". The loop stops
// once the width is reached, which drops a code standing right behind the last kept character.
std::string CutToWidth(const std::string& text, int width) {
  std::string result;
  int counted = 0;
  size_t i = 0;
  while (i < text.size() && counted < width) {
    const size_t code = ColorCodeAt(text, i);
    if (code) {
      result.append(text, i, code);
      i += code;
      continue;
    }
    result += text[i++];
    ++counted;
  }
  return result;
}

// The standard text-to-integer conversion: a value, or the 1-based position
// where it failed (Failure 0 means success).
struct Conversion {
  int32_t Value = 0;
  size_t Failure = 0;
};

// Checked before another digit is added. Below 2^28, value * 16 + 15 still fits 32 bits; in
// decimal, ten times 2^28 is already beyond the int32_t range, so no valid number is refused.
constexpr int64_t DigitGuard = int64_t{1} << 28;

Conversion FailAt(size_t index) { return {0, index + 1}; }

int HexDigitValue(char c) {
  if (IsDigit(c)) return DigitValue(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

Conversion ConvertHex(const std::string& text, size_t i, bool negative) {
  if (i >= text.size()) return FailAt(i);
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0 || value >= DigitGuard) return FailAt(i);
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  // The digits fill 32 bits and read as a signed value; negation wraps.
  if (negative) value = 0u - value;
  return {static_cast<int32_t>(value), 0};
}

Conversion ConvertDecimal(const std::string& text, size_t i, bool negative) {
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i]) || value >= DigitGuard) return FailAt(i);
    value = value * 10 + DigitValue(text[i]);
  }
  if (negative) value = -value;
  // Failing past the last character makes ParseLeadingInt keep the whole text, fail again and
  // return 0, as for "2147483648".
  if (value < INT32_MIN || value > INT32_MAX) return FailAt(text.size());
  return {static_cast<int32_t>(value), 0};
}

Conversion Convert(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size()) return FailAt(i);
  const bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i >= text.size()) return FailAt(i);
  if (text[i] == '$') return ConvertHex(text, i + 1, negative);
  return ConvertDecimal(text, i, negative);
}

template <typename Put>
void WriteColoredWith(std::string text, Put put) {
  text = AsText(std::move(text));
  size_t i = 0;
  while (i < text.size()) {
    const size_t code = ColorCodeAt(text, i);
    if (code) {
      Console.CurrentAttr = AttributeOfCodeAt(text, i);
      i += code;
      continue;
    }
    put(text[i++]);
  }
}

}  // namespace

// The length test must come first, as it keeps text[i + 4] in range. Ordinary text can match too:
// "50%100%" has a visible length of 2.
size_t ColorCodeAt(const std::string& text, size_t i) {
  if (i + CodeLength > text.size() || text[i] != '%' || text[i + 4] != '%') return 0;
  if (!IsDigit(text[i + 1]) || !IsDigit(text[i + 2]) || !IsDigit(text[i + 3])) return 0;
  return CodeLength;
}

// Foregrounds 16 to 31 are colours 0 to 15 with the blink bit: 20 on background 1 gives 128 + 16 +
// 4 = 148. An override above 7 means none is set, and then background digits 8 and 9 become 0.
uint8_t ColorCodeAttribute(int foreground, int background) {
  if (foreground > 31) foreground = 7;
  const uint8_t override = ToolkitSettings.CodeBackgroundOverride;
  if (override <= 7) {
    background = override;
  } else if (background >= 8) {
    background = 0;
  }
  if (foreground >= 16) return static_cast<uint8_t>(128 + 16 * background + (foreground - 16));
  return static_cast<uint8_t>(16 * background + foreground);
}

int VisibleLength(std::string text) {
  text = AsText(std::move(text));
  int visible = 0;
  size_t i = 0;
  while (i < text.size()) {
    const size_t code = ColorCodeAt(text, i);
    if (code) {
      i += code;
      continue;
    }
    ++visible;
    ++i;
  }
  return visible;
}

std::string FitToWidth(std::string text, int16_t width) {
  if (width < 0) return {};
  // Cut before measuring: the room computed below is unsigned and would wrap for a text over the
  // limit.
  text = AsText(std::move(text));
  const int visible = VisibleLength(text);
  if (visible < width) {
    // Padding stops at the text's limit, so a text whose codes leave too little
    // room comes back full (255 characters) and narrower than asked.
    const size_t room = MaxTextLength - text.size();
    text.append(std::min(room, static_cast<size_t>(width - visible)), ' ');
    return text;
  }
  if (visible > width) return CutToWidth(text, width);
  return text;
}

int32_t ParseLeadingInt(std::string text) {
  text = AsText(std::move(text));
  const Conversion first = Convert(text);
  if (first.Failure == 0) return first.Value;
  // Keeps what stood before the failing character: "12abc" fails at position 3 and is cut to "12".
  // A lone "-" fails again below and yields 0.
  text.resize(first.Failure - 1);
  if (text.empty()) return 0;
  return Convert(text).Value;
}

void WriteColored(std::string text) {
  WriteColoredWith(std::move(text), [](char c) { ConsoleWrite(c); });
}

void WriteColoredCells(std::string text) { WriteColoredWith(std::move(text), WriteCharCell); }
