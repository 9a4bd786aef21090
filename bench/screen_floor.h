// The fewest bytes a terminal needs to go from one cell screen to the next:
// the UTF-8 glyphs of the cells that change, the colour changes between them
// and the cheapest cursor moves between their runs. Colours nothing has set
// yet in the step count as already right, so this errs low.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/console.h"

struct ScreenShot {
  std::array<ScreenCell, ScreenCellCount> Cells{};
  int CursorColumn = 1;  // screen coordinates, 1-based
  int CursorRow = 1;
  bool CursorVisible = true;
  bool CursorInsert = false;
};

// The console's cells and cursor as a terminal would show them now.
ScreenShot TakeScreenShot(const ConsoleRecord& console);
// A terminal's screen before anything is drawn: blanks, light grey on black.
ScreenShot BlankScreen();

// Bytes of the UTF-8 glyph a terminal shows for a code page 437 character.
int GlyphBytes(uint8_t ch);

struct FloorCost {
  size_t Total = 0;
  size_t ChangedCells = 0;
};

// With shortcuts, also what xterm offers beyond writing cells: erasing runs
// of blanks (ECH, EL) and repeating the last glyph (REP).
FloorCost FloorBytes(const ScreenShot& before, const ScreenShot& after, bool shortcuts);
