// Direct access to the screen's cells, past the console's window, cursor,
// wrap and scroll, and saving and restoring screen rectangles.
#pragma once

#include <array>
#include <cstdint>

// Cells packed from offset 0 (character, attribute), then the rectangle's
// left, top, right and bottom at 4000..4003.
using SaveBuffer = std::array<uint8_t, 4004>;

// Whether the cell lies on the 80x25 screen.
bool OnScreen(int column, int row);
// Binds the toolkit to the text buffer for the current video mode.
void DetectVideo();
// The screen's 4,000 bytes, row by row: character then attribute.
uint8_t* VideoMemory();
// Dark grey on black: a shadow keeps the cell's character and darkens it.
constexpr uint8_t ShadowAttr = 8;
// Writes one attribute byte straight into the cell (shadows).
void SetCellAttribute(int column, int row, uint8_t attr);
// Writes c at the cursor as the cell's character and moves the cursor one
// cell on within the window's row. A control character shows as its glyph
// rather than moving the cursor as the console's output would, so every
// character takes exactly one cell.
void WriteCharCell(char c);
void SaveRegion(SaveBuffer& buffer, int left, int top, int right, int bottom);
// Writes the saved rectangle back; leaves the whole screen as the window, the
// cursor at (1, 1) and yellow on black.
void ClosePopup(const SaveBuffer& buffer);
