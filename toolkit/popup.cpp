// Frames and pop-ups. The top edge is drawn around the title's place and the
// title group written over it afterwards, so the close box and title can sit
// where the line would otherwise run.
#include "popup.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "settings.h"

namespace {

struct FrameChars {
  char TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

constexpr char Cp(int code) { return static_cast<char>(code); }

constexpr FrameChars Uniform(int code) {
  return {Cp(code), Cp(code), Cp(code), Cp(code), Cp(code), Cp(code)};
}

// Index 0 is the blank frame that every style outside 1..8 draws.
constexpr std::array<FrameChars, 9> FrameTable = {{
    Uniform(32),
    {Cp(218), Cp(191), Cp(192), Cp(217), Cp(196), Cp(179)},
    {Cp(201), Cp(187), Cp(200), Cp(188), Cp(205), Cp(186)},
    Uniform(176),
    Uniform(177),
    Uniform(178),
    Uniform(219),
    {Cp(214), Cp(183), Cp(211), Cp(189), Cp(196), Cp(186)},
    {Cp(213), Cp(184), Cp(212), Cp(190), Cp(205), Cp(179)},
}};

constexpr char TitleOpen = Cp(181);
constexpr char TitleClose = Cp(198);
constexpr char CloseBox = Cp(254);

const FrameChars& CharsOf(FrameStyle style) {
  if (style < 1 || style >= static_cast<int>(FrameTable.size())) return FrameTable[0];
  return FrameTable[style];
}

// Frame cells off the screen are skipped: the console refuses to go there
// and would write at the cursor wherever the last character left it.
void PutAt(int column, int row, char c) {
  if (!OnScreen(column, row)) return;
  // Written through the console, the screen's last cell would scroll the screen.
  if (column == ScreenColumns && row == ScreenRows) {
    CellAt(column, row) = {static_cast<uint8_t>(c), Console.CurrentAttr};
    return;
  }
  ConsoleGoto(column, row);
  ConsoleWrite(c);
}

// The longest title the top edge holds between its corners.
int TitleRoom(int left, int right) { return right - left - (ToolkitSettings.ShowCloseBox ? 11 : 7); }

void DrawCorners(const FrameChars& chars, int left, int top, int right, int bottom) {
  PutAt(left, top, chars.TopLeft);
  PutAt(right, top, chars.TopRight);
  PutAt(left, bottom, chars.BottomLeft);
  PutAt(right, bottom, chars.BottomRight);
}

// The line stops at right - 1 even where an empty title's run would reach
// further, so a narrow frame keeps its top-right corner.
void DrawTopEdge(char horizontal, int left, int top, int right, int titleLength) {
  for (int column = left + 1; column <= right - 1; ++column) {
    const bool titlePlace = titleLength > 0 && column >= left + 2 && column <= left + 5 + titleLength;
    if (!titlePlace) PutAt(column, top, horizontal);
  }
}

void DrawBottomEdge(char horizontal, int left, int right, int bottom) {
  for (int column = left + 1; column <= right - 1; ++column) PutAt(column, bottom, horizontal);
}

void DrawSides(char vertical, int left, int top, int right, int bottom, bool shadow) {
  for (int row = top + 1; row <= bottom - 1; ++row) PutAt(left, row, vertical);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PutAt(right, row, vertical);
    if (shadow) SetCellAttribute(right + 1, row, ShadowAttr);
  }
}

void DrawShadowRow(int left, int right, int bottom) {
  for (int column = left + 1; column <= right + 1; ++column)
    SetCellAttribute(column, bottom + 1, ShadowAttr);
}

// Cell by cell from left + 2, so that a frame reaching past the screen's edge
// loses only its off-screen cells.
void DrawTitle(std::string_view title, char horizontal, int left, int top, int foreground,
               int background) {
  int column = left + 2;
  auto put = [&](char c) { PutAt(column++, top, c); };
  if (ToolkitSettings.ShowCloseBox) {
    put(TitleOpen);
    SetColors(White, Black);
    put(CloseBox);
    SetColors(foreground, background);
    put(TitleClose);
    column = left + 6;
  }
  put(TitleOpen);
  SetColors(Yellow, Blue);
  put(' ');
  for (char c : title) put(c);
  put(' ');
  SetColors(foreground, background);
  put(TitleClose);
  put(horizontal);
}

}  // namespace

void SetColors(int foreground, int background) {
  ConsoleSetForeground(foreground);
  ConsoleSetBackground(background);
}

void DrawFrame(FrameStyle style, int left, int top, int right, int bottom, std::string_view title,
               int foreground, int background, bool shadow) {
  DetectVideo();
  ConsoleWindow(1, 1, ScreenColumns, ScreenRows);
  const FrameChars& chars = CharsOf(style);
  // A title too long for the frame is cut to what fits, so that the top edge
  // keeps its corner.
  title = title.substr(0, static_cast<size_t>(std::max(0, TitleRoom(left, right))));
  SetColors(foreground, background);
  DrawCorners(chars, left, top, right, bottom);
  if (shadow) SetCellAttribute(right + 1, bottom, ShadowAttr);
  DrawTopEdge(chars.Horizontal, left, top, right, static_cast<int>(title.size()));
  DrawBottomEdge(chars.Horizontal, left, right, bottom);
  DrawSides(chars.Vertical, left, top, right, bottom, shadow);
  if (shadow) DrawShadowRow(left, right, bottom);
  if (!title.empty()) DrawTitle(title, chars.Horizontal, left, top, foreground, background);
  if (style >= 1) {
    ConsoleWindow(left + 1, top + 1, right - 1, bottom - 1);
  } else {
    ConsoleWindow(left, top, right, bottom);
  }
}

void OpenPopup(SaveBuffer& buffer, int left, int top, int right, int bottom, int foreground,
               int background, FrameStyle style, std::string_view title, bool shadow) {
  SaveRegion(buffer, left, top, right + 1, bottom + 1);
  ConsoleWindow(left, top, right, bottom);
  SetColors(foreground, background);
  // A rectangle the console refuses as a window would otherwise clear whatever
  // window was in force, cells that nothing saved.
  if (ConsoleGetWindow() == WindowRect{left, top, right, bottom}) ConsoleClear();
  DrawFrame(style, left, top, right, bottom, title, foreground, background, shadow);
}
