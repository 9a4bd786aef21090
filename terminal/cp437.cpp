// The one code page 437 table; everything that turns cells into terminal
// glyphs, or typed characters into cell codes, goes through it.
#include "terminal/cp437.h"

#include <algorithm>

#include <array>

namespace {

// Indexed by cell code and read both ways: Cp437Glyph and Cp437Text turn codes into glyphs,
// Cp437FromUnicode searches it backwards. Code 0 holds the same U' ' as code 0x20, so the frame
// writer's IsBlank accepts both; code 0xFF holds U+00A0, which IsBlank does not match.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00: the PC shows NUL as a blank cell.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};


// The DEC special graphics shapes the code page's glyphs fall back on.
constexpr std::array<char, 256> kLineDrawing = {
    '\0', '\0', '\0', '\0', '`', '\0', '\0', '~', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '+', ',', '\0', '\0', '\0', '\0', '\0', '\0', '-', '.', '+', ',', '\0', '\0', '-', '.',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '}', '\0', '\0', '\0',
    '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    'a', 'a', 'a', 'x', 'u', 'u', 'u', 'k', 'k', 'u', 'x', 'k', 'j', 'j', 'j', 'k',
    'm', 'v', 'w', 't', 'q', 'n', 't', 't', 'm', 'l', 'v', 'w', 't', 'q', 'n', 'v',
    'v', 'w', 'w', 'm', 'm', 'l', 'l', 'n', 'n', 'j', 'l', '0', '\0', '\0', '\0', '\0',
    '\0', '\0', '\0', '{', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0', '\0',
    '\0', 'g', 'z', 'y', '\0', '\0', '\0', '\0', 'f', '~', '~', '\0', '\0', '\0', '0', '\0',
};

// The last resort for a code. Each entry is exactly one printable 7-bit byte, code 0 included, so
// text keeps one column per code and GlyphFor can take Bytes[0] as what is shown.
constexpr std::array<char, 256> kAscii = {
    ' ', 'o', 'o', '*', '*', '*', '*', '.', '#', 'o', '#', '*', '*', '*', '*', '*',
    '>', '<', '|', '!', 'P', 'S', '-', '|', '^', 'v', '>', '<', 'L', '-', '^', 'v',
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', '^',
    'C', 'u', 'e', 'a', 'a', 'a', 'a', 'c', 'e', 'e', 'e', 'i', 'i', 'i', 'A', 'A',
    'E', 'a', 'A', 'o', 'o', 'o', 'u', 'u', 'y', 'O', 'U', 'c', 'L', 'Y', 'P', 'f',
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', '%', '%', '!', '<', '>',
    ':', '%', '#', '|', '+', '+', '+', '+', '+', '+', '|', '+', '+', '+', '+', '+',
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '=', '+', '+',
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#',
    'a', 'B', 'G', 'p', 'S', 's', 'u', 't', 'F', 'O', 'O', 'd', '8', 'f', 'e', 'n',
    '=', '+', '>', '<', '(', ')', '/', '~', 'o', '.', '.', 'v', 'n', '2', '#', ' ',
};

}  // namespace

// A uint8_t cannot pass the end of the 256 entries, so no lookup by code here needs a range check.
char32_t Cp437Glyph(uint8_t code) { return kGlyphs[code]; }

// Matches code points exactly, without folding look-alikes: ß answers 0xE1, a Greek beta answers
// nothing. ASCII characters get nullopt too, so the caller handles them itself.
std::optional<uint8_t> Cp437FromUnicode(char32_t ch) {
  for (int code = 128; code < 256; ++code)
    if (kGlyphs[code] == ch) return static_cast<uint8_t>(code);
  return std::nullopt;
}

// GlyphFor tests for 0 before it searches acsc, and falls back on the ASCII table. Single and
// double lines share a name: 0xC4 and 0xCD both give 'q'.
char Cp437LineDrawing(uint8_t code) { return kLineDrawing[code]; }

char Cp437Ascii(uint8_t code) { return kAscii[code]; }

std::string Cp437Text(std::string_view codes, bool unicode) {
  std::string text;
  for (const char ch : codes) {
    // Where char is signed, 0xC4 would arrive as -60 and index before the table; the cast brings
    // it back to 196.
    const auto code = static_cast<uint8_t>(ch);
    if (unicode)
      AppendUtf8(text, kGlyphs[code]);
    else
      text += kAscii[code];
  }
  return text;
}

// Every name that kLineDrawing holds needs a case here. GlyphFor stores the answer as the glyph
// shown, and the frame writer reads 0 there as unknown contents.
char32_t LineDrawingGlyph(char name) {
  switch (name) {
    case '`': return U'◆';
    case 'a': return U'▒';
    case 'f': return U'°';
    case 'g': return U'±';
    case 'j': return U'┘';
    case 'k': return U'┐';
    case 'l': return U'┌';
    case 'm': return U'└';
    case 'n': return U'┼';
    case 'q': return U'─';
    case 't': return U'├';
    case 'u': return U'┤';
    case 'v': return U'┴';
    case 'w': return U'┬';
    case 'x': return U'│';
    case 'y': return U'≤';
    case 'z': return U'≥';
    case '{': return U'π';
    case '}': return U'£';
    case '~': return U'·';
    case '+': return U'→';
    case ',': return U'←';
    case '-': return U'↑';
    case '.': return U'↓';
    // Codes 0xDB and 0xFE both carry this name, so the small square ■ appears as a full block on
    // the line-drawing path.
    case '0': return U'█';
    default: return 0;
  }
}

// The branches pick the shortest form by the size of ch. The glyph table stays below 0x10000, so a
// cell takes at most three bytes.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // For U+2500 (─): 0xE0 | 2, 0x80 | 0x14 and 0x80 | 0 give E2 94 80.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

// Decodes only the first sequence and ignores what follows it. Empty input gives Length 0 just as
// a bad byte does, so a caller that must tell them apart checks for emptiness first.
Utf8Sequence ReadUtf8(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<uint8_t>(bytes[0]);
  // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF. ASCII and
  // continuation bytes also get 0, so plain ASCII is not decoded here.
  const size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0) return {};
  // The shift leaves just the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and
  // 4.
  char32_t ch = lead & (0x7F >> length);
  // Checks the bytes that have arrived even when the sequence is short, so E2 41 is refused at
  // once instead of being waited for.
  for (size_t i = 1; i < std::min(length, bytes.size()); ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if ((c & 0xC0) != 0x80) return {};
    // E2 94 80 builds up as 0x2, 0x94, 0x2500.
    ch = (ch << 6) | (c & 0x3F);
  }
  // Length is the full size the lead announces, not the bytes present: E2 94 answers 3,
  // incomplete. The partial value is dropped, so decoding starts again from the lead once more
  // bytes are there.
  if (bytes.size() < length) return {length, false, 0};
  return {length, true, ch};
}
