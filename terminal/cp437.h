// Code page 437, the character set of the cells: the glyph each code shows
// as on a Unicode terminal, and the way back for characters that are typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The glyph of a cell's character. Codes 1..31 and 127 show their PC symbols
// (smileys, arrows, the house); code 0 shows as a blank.
char32_t Cp437Glyph(uint8_t code);

// The code of a typed character. Only the upper half (128..255) answers: the
// lower symbols stand for control codes and are never typed as such.
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);

// For terminals that take 7-bit bytes only. The DEC line-drawing character
// (the terminfo acsc name: 'q' for a horizontal line) with the code's shape,
// 0 where the set has none; double lines become single ones.
char Cp437LineDrawing(uint8_t code);
// A printable ASCII character that looks most like the code.
char Cp437Ascii(uint8_t code);
// Code page 437 text in the terminal's character set: each code as the UTF-8
// of its glyph where the terminal shows Unicode, else as its 7-bit stand-in.
std::string Cp437Text(std::string_view codes, bool unicode);
// What a terminal shows for a line-drawing name, as Unicode; 0 for a name
// that is not in the set.
char32_t LineDrawingGlyph(char name);

// The UTF-8 sequence at the start of bytes. Length 0: the first byte starts
// none (a stray or bad byte); Complete false: the sequence's lead and the
// continuation bytes so far are right, the rest is still to come.
struct Utf8Sequence {
  size_t Length = 0;
  bool Complete = false;
  char32_t Ch = 0;
};
Utf8Sequence ReadUtf8(std::string_view bytes);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t ch);
