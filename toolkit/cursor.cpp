// Cursor shapes as scan-line pairs for the cursor-type service; the console
// shows them as it can.
#include "cursor.h"

#include "console/console.h"
#include "settings.h"

void SetCursorVisible(bool visible) {
  ToolkitSettings.CursorVisible = visible;
  // Bit 5 of the start line switches the cursor off.
  if (visible) {
    ConsoleSetCursorType(6, 7);
  } else {
    ConsoleSetCursorType(32, 0);
  }
}

void CursorNormal() { SetCursorVisible(true); }

// Start below end is the insert shape, not a block from line 0.
void CursorInsert() { ConsoleSetCursorType(8, 7); }

uint8_t ReadKeyParkedAt(int x, int y, KeyRead read) {
  // A cursor that shows stays where the screen put it, after the prompt
  // or the question the user reads; only a hidden one is moved.
  if (!CursorTypeHidden(Console.Cursor)) return ConsoleReadKey(read);
  const int backX = ConsoleWhereX();
  const int backY = ConsoleWhereY();
  ConsoleGoto(x, y);
  const uint8_t key = ConsoleReadKey(read);
  ConsoleGoto(backX, backY);
  return key;
}
