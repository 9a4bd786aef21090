// The shadowed single-line box: drawn through the console at window
// positions, its shadow straight into the cells at screen positions.
#include "shadow_box.h"

#include <string>

#include "console/console.h"
#include "video.h"

namespace {

constexpr int CaptionColour = 8;
constexpr int FinalColour = 7;

std::string Repeat(int count, int code) {
  return std::string(static_cast<size_t>(count > 0 ? count : 0), static_cast<char>(code));
}

// One row of the box: its left character and fill in the top-left colour,
// the right character in the bottom-right colour.
void DrawRow(int left, int row, int right, int leftChar, int fill, int rightChar, int topLeftColor,
             int bottomRightColor) {
  ConsoleGoto(left, row);
  ConsoleSetForeground(topLeftColor);
  ConsoleWrite(static_cast<char>(leftChar));
  ConsoleWrite(Repeat(right - left - 1, fill));
  ConsoleSetForeground(bottomRightColor);
  ConsoleWrite(static_cast<char>(rightChar));
}

void DrawCaptionRow(int left, int right, int bottom, int topLeftColor, std::string_view caption) {
  ConsoleGoto(left, bottom);
  ConsoleSetForeground(topLeftColor);
  ConsoleWrite(Repeat(right - left + 1, ' '));
  SetCellAttribute(right + 1, bottom, ShadowAttr);
  ConsoleSetForeground(CaptionColour);
  // Truncating division with the remainder's sign: an odd w starts the caption
  // one column left of the middle.
  const int w = (right - left + 1) - static_cast<int>(caption.size());
  ConsoleGoto(left + w / 2 - w % 2, bottom);
  ConsoleWrite(caption);
}

}  // namespace

void DrawShadowBox(int left, int top, int right, int bottom, int kind, int background,
                   int topLeftColor, int bottomRightColor, std::string_view caption) {
  DetectVideo();
  ConsoleSetBackground(background);
  // A kind below 1 has no caption row of its own to give; it draws as kind 1.
  const bool captioned = kind >= 2;
  const int lastSide = captioned ? bottom - 2 : bottom - 1;
  DrawRow(left, top, right, 218, 196, 191, topLeftColor, bottomRightColor);
  for (int row = top + 1; row <= lastSide; ++row) {
    DrawRow(left, row, right, 179, ' ', 179, topLeftColor, bottomRightColor);
    SetCellAttribute(right + 1, row, ShadowAttr);
  }
  ConsoleGoto(left, lastSide + 1);
  ConsoleSetForeground(topLeftColor);
  ConsoleWrite(static_cast<char>(192));
  ConsoleSetForeground(bottomRightColor);
  ConsoleWrite(Repeat(right - left - 1, 196));
  ConsoleWrite(static_cast<char>(217));
  SetCellAttribute(right + 1, lastSide + 1, ShadowAttr);
  if (captioned) DrawCaptionRow(left, right, bottom, topLeftColor, caption);
  for (int column = left + 1; column <= right + 1; ++column)
    SetCellAttribute(column, bottom + 1, ShadowAttr);
  ConsoleSetForeground(FinalColour);
}
