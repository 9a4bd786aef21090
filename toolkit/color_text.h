// Texts with in-line colour codes "%FFB%": measuring, fitting, writing and
// reading the number at the start of a text.
#pragma once

#include <cstdint>
#include <string>

constexpr size_t MaxTextLength = 255;

// Length of the colour code starting at text[i] (5), or 0 when none starts there.
size_t ColorCodeAt(const std::string& text, size_t i);
// The attribute a code's three digits give, honouring CodeBackgroundOverride.
uint8_t ColorCodeAttribute(int foreground, int background);
int VisibleLength(std::string text);
std::string FitToWidth(std::string text, int16_t width);
int32_t ParseLeadingInt(std::string text);
void WriteColored(std::string text);
// As WriteColored, but each visible character takes one cell, a control
// character too (WriteCharCell): how a field shows its text.
void WriteColoredCells(std::string text);
