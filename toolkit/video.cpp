// Direct cell access. Both PC text buffers name the console's own cell array,
// so the segment only records which one the video mode would select.
#include "video.h"

#include "console/console.h"
#include "settings.h"

namespace {

constexpr uint8_t MonochromeMode = 7;
constexpr uint16_t MonochromeSegment = 0xB000;
constexpr uint16_t ColourSegment = 0xB800;
constexpr size_t RectOffset = 4000;

// Visits the on-screen cells of the rectangle recorded in the buffer, in the
// order they are packed. Cells off the screen take no room, so a rectangle
// reaching past an edge still saves and restores what it covers on screen.
template <typename Visit>
void ForEachSavedCell(const SaveBuffer& buffer, Visit visit) {
  const int left = buffer[RectOffset];
  const int top = buffer[RectOffset + 1];
  const int right = buffer[RectOffset + 2];
  const int bottom = buffer[RectOffset + 3];
  size_t i = 0;
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) {
      if (!OnScreen(column, row)) continue;
      visit(CellAt(column, row), i);
      i += 2;
    }
}

// Each cell moves as one two-byte store; there are no hardware interrupts to
// hold off around it here.
void CopyCellOut(const ScreenCell& cell, SaveBuffer& buffer, size_t i) {
  buffer[i] = cell.Ch;
  buffer[i + 1] = cell.Attr;
}

void CopyCellIn(ScreenCell& cell, const SaveBuffer& buffer, size_t i) {
  cell = {buffer[i], buffer[i + 1]};
}

}  // namespace

bool OnScreen(int column, int row) {
  return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows;
}

void DetectVideo() {
  const bool mono = Console.VideoMode == MonochromeMode;
  ToolkitSettings.VideoSegment = mono ? MonochromeSegment : ColourSegment;
  ToolkitSettings.VideoIsMono = mono;
}

uint8_t* VideoMemory() { return reinterpret_cast<uint8_t*>(Console.Cells); }

void SetCellAttribute(int column, int row, uint8_t attr) {
  if (!OnScreen(column, row)) return;
  VideoMemory()[(row - 1) * ScreenColumns * 2 + (column - 1) * 2 + 1] = attr;
}

void WriteCharCell(char c) {
  if (static_cast<uint8_t>(c) >= 32) {
    ConsoleWrite(c);
    return;
  }
  const WindowRect window = ConsoleGetWindow();
  CellAt(window.Left + ConsoleWhereX() - 1, window.Top + ConsoleWhereY() - 1) = {static_cast<uint8_t>(c),
                                                                                 Console.CurrentAttr};
  ConsoleGoto(ConsoleWhereX() + 1, ConsoleWhereY());
}

void SaveRegion(SaveBuffer& buffer, int left, int top, int right, int bottom) {
  DetectVideo();
  buffer[RectOffset] = static_cast<uint8_t>(left);
  buffer[RectOffset + 1] = static_cast<uint8_t>(top);
  buffer[RectOffset + 2] = static_cast<uint8_t>(right);
  buffer[RectOffset + 3] = static_cast<uint8_t>(bottom);
  ForEachSavedCell(buffer, [&](ScreenCell& cell, size_t i) { CopyCellOut(cell, buffer, i); });
}

void ClosePopup(const SaveBuffer& buffer) {
  // A click that ended an edit in the pop-up was aimed at what the pop-up
  // showed: no screen behind it takes it.
  ConsoleDropClick();
  DetectVideo();
  ConsoleWindow(1, 1, ScreenColumns, ScreenRows);
  ConsoleSetForeground(Yellow);
  ConsoleSetBackground(Black);
  ForEachSavedCell(buffer, [&](ScreenCell& cell, size_t i) { CopyCellIn(cell, buffer, i); });
}
