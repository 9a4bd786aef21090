// The three cursor shapes: normal, hidden and the insert shape.
#pragma once

#include <cstdint>

void SetCursorVisible(bool visible);
void CursorNormal();
void CursorInsert();

// Reads a key (ConsoleReadKey) with the cursor parked at window position
// (x, y): the cell that has the focus, where a screen reader or a braille
// display looks, even while the cursor is hidden. Afterwards the cursor is
// back where the screen's own writes left it.
uint8_t ReadKeyParkedAt(int x, int y);
