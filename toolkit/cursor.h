// The three cursor shapes: normal, hidden and the insert shape.
#pragma once

#include <cstdint>

#include "console/console.h"

void SetCursorVisible(bool visible);
void CursorNormal();
void CursorInsert();

// Reads a key (ConsoleReadKey) with a hidden cursor parked at window
// position (x, y): the cell that has the focus, where a screen reader or a
// braille display looks. Afterwards the cursor is back where the screen's
// own writes left it. A cursor that shows is left where it is.
uint8_t ReadKeyParkedAt(int x, int y, KeyRead read = KeyRead::KeysOnly);
