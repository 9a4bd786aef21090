// Code page 437, the character set of the cells: the glyph each code shows
// as on a Unicode terminal, and the way back for characters that are typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The glyph of a cell's character. Codes 1..31 and 127 show their PC symbols
// (smileys, arrows, the house); code 0 shows as a blank.
char32_t Cp437Glyph(uint8_t code);

// The code of a typed character. Only the upper half (128..255) answers: the
// lower symbols stand for control codes and are never typed as such.
std::optional<uint8_t> Cp437FromUnicode(char32_t ch);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t ch);
