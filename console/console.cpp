#include "console.h"

#include <utility>

#include "backend.h"
#include "run_error.h"

ConsoleRecord Console;

namespace {

int WindowWidth() { return Console.Window.Right - Console.Window.Left + 1; }
int WindowHeight() { return Console.Window.Bottom - Console.Window.Top + 1; }

// With the window's corner at column 10, row 5, cell (1,1) is index 4 * 80 + 9 = 329. Callers keep
// x and y inside the window; nothing is checked here.
ScreenCell& WindowCell(int x, int y) {
  return CellAt(Console.Window.Left + x - 1, Console.Window.Top + y - 1);
}

void ScrollWindowUp() {
  // Copying from the top down reads each row before it is overwritten. A one-row window skips this
  // loop and is only blanked.
  for (int y = 1; y < WindowHeight(); ++y)
    for (int x = 1; x <= WindowWidth(); ++x) WindowCell(x, y) = WindowCell(x, y + 1);
  for (int x = 1; x <= WindowWidth(); ++x) WindowCell(x, WindowHeight()) = {' ', Console.CurrentAttr};
}

void LineFeed() {
  if (Console.CursorY < WindowHeight()) {
    ++Console.CursorY;
    return;
  }
  ScrollWindowUp();
}

void PutRaw(uint8_t c) {
  switch (c) {
    case 7:
      if (Console.Backend) Console.Backend->Bell();
      return;
    case 8:
      if (Console.CursorX > 1) --Console.CursorX;
      return;
    case 13:
      Console.CursorX = 1;
      return;
    case 10:
      LineFeed();
      return;
    default:
      break;
  }
  WindowCell(Console.CursorX, Console.CursorY) = {c, Console.CurrentAttr};
  // The wrap comes at once, so filling the bottom right cell already scrolls the window.
  if (++Console.CursorX > WindowWidth()) {
    Console.CursorX = 1;
    LineFeed();
  }
}

// The rows that changed since the last Show, into Console.ChangedRows, and
// the copy of what is shown brought up to date. 25 comparisons of 160
// bytes: far less than working out the look of every cell again.
void MarkChangedRows() {
  for (int row = 0; row < ScreenRows; ++row) {
    ScreenCell* const cells = Console.Cells + row * ScreenColumns;
    ScreenCell* const shown = Console.ShownCells + row * ScreenColumns;
    if (std::memcmp(cells, shown, sizeof(ScreenCell) * ScreenColumns) == 0) continue;
    std::memcpy(shown, cells, sizeof(ScreenCell) * ScreenColumns);
    Console.ChangedRows |= RowSet{1} << row;
  }
}

// Ctrl-Break takes effect at the next read or write, as on the PC.
void CheckBreak() {
  if (!Console.BreakPending) return;
  // Cleared before the throw, so one break stops the program once.
  Console.BreakPending = false;
  for (char c : std::string_view("^C\r\n")) PutRaw(static_cast<uint8_t>(c));
  ConsoleFlush();
  throw ProgramStop{BreakStatus, {}};
}

// The frame first, then the work that was waiting for it.
void RunAfterFrame() {
  if (Console.AfterFrame == nullptr) return;
  void (*work)() = Console.AfterFrame;
  Console.AfterFrame = nullptr;
  if (Console.Backend) Console.Backend->SendFrame();
  work();
}

}  // namespace

void ConsoleStart(ConsoleBackend& backend) {
  Console = ConsoleRecord{};
  Console.Backend = &backend;
}

void ConsoleStop() { Console.Backend = nullptr; }

void ConsoleWindow(int x1, int y1, int x2, int y2) {
  // A bad rectangle leaves the old window and cursor as they were.
  if (x1 < 1 || x1 > x2 || x2 > ScreenColumns || y1 < 1 || y1 > y2 || y2 > ScreenRows) return;
  Console.Window = {x1, y1, x2, y2};
  Console.CursorX = 1;
  Console.CursorY = 1;
}

WindowRect ConsoleGetWindow() { return Console.Window; }

void ConsoleGoto(int x, int y) {
  if (x < 1 || x > WindowWidth() || y < 1 || y > WindowHeight()) return;
  Console.CursorX = x;
  Console.CursorY = y;
}

int ConsoleWhereX() { return Console.CursorX; }
int ConsoleWhereY() { return Console.CursorY; }

void ConsoleClear() {
  for (int y = 1; y <= WindowHeight(); ++y)
    for (int x = 1; x <= WindowWidth(); ++x) WindowCell(x, y) = {' ', Console.CurrentAttr};
  Console.CursorX = 1;
  Console.CursorY = 1;
}

void ConsoleClearEol() {
  for (int x = Console.CursorX; x <= WindowWidth(); ++x)
    WindowCell(x, Console.CursorY) = {' ', Console.CurrentAttr};
}

void ConsoleSetForeground(int n) {
  // Bits 0-3 hold the foreground, 4-6 the background, 7 the blink: with attribute 0x17, n = 20
  // gives 0x10 | 4 | 0x80 = 0x94.
  const int blink = n >= 16 ? 0x80 : 0;
  Console.CurrentAttr = static_cast<uint8_t>((Console.CurrentAttr & 0x70) | (n & 0x0F) | blink);
}

void ConsoleSetBackground(int n) {
  Console.CurrentAttr = static_cast<uint8_t>((Console.CurrentAttr & 0x8F) | ((n & 0x07) << 4));
}

void ConsoleWrite(char c) {
  CheckBreak();
  PutRaw(static_cast<uint8_t>(c));
}

void ConsoleWrite(std::string_view text) {
  CheckBreak();
  for (char c : text) PutRaw(static_cast<uint8_t>(c));
}

void ConsoleWriteLine(std::string_view text) {
  ConsoleWrite(text);
  // PutRaw skips a second break check, so the line end follows its text.
  PutRaw('\r');
  PutRaw('\n');
}

uint8_t ConsoleReadKey(KeyRead read) {
  CheckBreak();
  if (Console.PendingScan >= 0) {
    const auto scan = static_cast<uint8_t>(Console.PendingScan);
    Console.PendingScan = -1;
    return scan;
  }
  const bool takesMouse = read == KeyRead::TakesMouse;
  if (std::exchange(Console.ClickWaiting, false) && takesMouse) {
    Console.PendingScan = Scan::MouseClick;
    return 0;
  }
  ConsoleFlush();
  RunAfterFrame();
  for (;;) {
    const KeyEvent key = Console.Backend->ReadKey();
    if (key.What == KeyEvent::Kind::Break) Console.BreakPending = true;
    CheckBreak();
    // The mouse's scan codes come with the mouse only, never as a key.
    if (key.What == KeyEvent::Kind::Extended && Scan::IsMouse(key.Code)) continue;
    if (key.What == KeyEvent::Kind::Mouse) {
      if (!takesMouse) continue;
      Console.ClickColumn = key.Column;
      Console.ClickRow = key.Row;
    } else if (key.What == KeyEvent::Kind::Ordinary) {
      return key.Code;
    }
    Console.PendingScan = key.Code;
    return 0;
  }
}

bool ConsoleMouseNext() { return Console.PendingScan >= 0 && Scan::IsMouse(static_cast<uint8_t>(Console.PendingScan)); }

int ConsoleClickX() { return Console.ClickColumn - Console.Window.Left + 1; }
int ConsoleClickY() { return Console.ClickRow - Console.Window.Top + 1; }

void ConsoleRepeatClick() { Console.ClickWaiting = true; }
void ConsoleDropClick() { Console.ClickWaiting = false; }

bool ConsoleKeyWaiting() {
  if (Console.PendingScan >= 0) return true;
  return Console.Backend && Console.Backend->KeyWaiting();
}

void ConsolePause(int ms) {
  CheckBreak();
  ConsoleFlush();
  RunAfterFrame();
  if (Console.Backend->Pause(ms) == WaitEnd::Break) Console.BreakPending = true;
  CheckBreak();
}

void ConsoleWaitWritable(int fd) {
  CheckBreak();
  ConsoleFlush();
  RunAfterFrame();
  if (Console.Backend && Console.Backend->WaitWritable(fd) == WaitEnd::Break) Console.BreakPending = true;
  CheckBreak();
}

void ConsoleSetCursorType(uint8_t start, uint8_t end) { Console.Cursor = {start, end}; }

void ConsoleAfterFrame(void (*work)()) { Console.AfterFrame = work; }

void ConsoleFlush() {
  if (!Console.Backend) return;
  MarkChangedRows();
  Console.Backend->Show(Console);
  Console.ChangedRows = 0;
}
