// The console services: an 80x25 cell screen with a window, a window-relative
// cursor and a current attribute, plus keys and pauses. Everything above the
// console draws through these operations or reaches Console.Cells directly.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

class ConsoleBackend;

struct ScreenCell {
  uint8_t Ch = ' ';
  uint8_t Attr = 7;
};
static_assert(sizeof(ScreenCell) == 2, "the toolkit relies on two bytes per cell");

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int ScreenCellCount = ScreenColumns * ScreenRows;

struct WindowRect {
  int Left = 1;
  int Top = 1;
  int Right = ScreenColumns;
  int Bottom = ScreenRows;
  bool operator==(const WindowRect&) const = default;
};

// Scan-line cursor type as the PC BIOS takes it: bit 5 of Start hides the
// cursor; Start > End is the insert shape.
// A set of screen rows, bit row - 1.
using RowSet = uint32_t;
constexpr RowSet kAllRows = (RowSet{1} << ScreenRows) - 1;
static_assert(ScreenRows <= 32, "a row set holds every row");

struct CursorType {
  uint8_t Start = 6;
  uint8_t End = 7;
  bool operator==(const CursorType&) const = default;
};

inline bool CursorTypeHidden(CursorType t) { return (t.Start & 0x20) != 0; }
inline bool CursorTypeInsert(CursorType t) { return !CursorTypeHidden(t) && t.Start > t.End; }

// The one console record. Reset by ConsoleStart.
struct ConsoleRecord {
  // Row by row from the top, each row from the left: the 4,000 bytes that
  // direct cell access reads and writes.
  ScreenCell Cells[ScreenCellCount];
  WindowRect Window;
  int CursorX = 1;  // window-relative
  int CursorY = 1;
  uint8_t CurrentAttr = 7;
  CursorType Cursor;
  // Stand-in for the BIOS video mode byte; 7 is the monochrome mode.
  uint8_t VideoMode = 3;
  // Scan code of an extended key whose leading 0 was already returned.
  int PendingScan = -1;
  bool BreakPending = false;
  // Work for once the frame has gone out, before the next wait; none: null.
  void (*AfterFrame)() = nullptr;
  // The screen cell of the last click or wheel turn handed out, and whether
  // that click waits to be read again (ConsoleRepeatClick).
  int ClickColumn = 0;
  int ClickRow = 0;
  bool ClickWaiting = false;
  ConsoleBackend* Backend = nullptr;
  // The rows whose cells differ from those the backend was last shown, for
  // the backend to read in Show: the layers above write Cells directly, so
  // ConsoleFlush finds them by comparing with its copy of what was shown.
  // Every row before the first Show.
  RowSet ChangedRows = kAllRows;
  ScreenCell ShownCells[ScreenCellCount];
};

extern ConsoleRecord Console;

inline ScreenCell& CellAt(int column, int row) {
  return Console.Cells[(row - 1) * ScreenColumns + (column - 1)];
}

// Resets the whole record (blank screen in light grey on black, full-screen
// window, cursor at 1,1) and binds the backend that shows cells and reads keys.
void ConsoleStart(ConsoleBackend& backend);
// Unbinds the backend; the record stays readable for tests.
void ConsoleStop();

void ConsoleWindow(int x1, int y1, int x2, int y2);
WindowRect ConsoleGetWindow();
void ConsoleGoto(int x, int y);
int ConsoleWhereX();
int ConsoleWhereY();
void ConsoleClear();
void ConsoleClearEol();
// The sixteen text colours. An attribute is foreground + 16 x background,
// plus 128 to blink; the names convert to the int the calls take.
enum TextColor : int {
  Black, Blue, Green, Cyan, Red, Magenta, Brown, LightGray,
  DarkGray, LightBlue, LightGreen, LightCyan, LightRed, LightMagenta, Yellow, White,
};

void ConsoleSetForeground(int n);
void ConsoleSetBackground(int n);
void ConsoleWrite(char c);
void ConsoleWrite(std::string_view text);
// Writes the text and a line end (CR LF).
void ConsoleWriteLine(std::string_view text = {});
// Whether a key read takes the mouse. One that does gets a click or a wheel
// turn as an extended key of a mouse scan code (keys.h), its place from
// ConsoleClickX and ConsoleClickY; one that does not never sees the mouse:
// what it did is dropped, as the mouse means nothing there.
enum class KeyRead { KeysOnly, TakesMouse };
uint8_t ConsoleReadKey(KeyRead read = KeyRead::KeysOnly);
// After a read that takes the mouse gave the leading 0: the scan code that
// follows is the mouse's. Lets a reader that leaves an extended key's second
// code waiting for the next read still take a click whole.
bool ConsoleMouseNext();
// Where the last click or wheel turn was, relative to the current window as
// the cursor is; outside the window below 1 or beyond its size.
int ConsoleClickX();
int ConsoleClickY();
// The last click is handed out again by the next read that takes the mouse:
// a click that ended an edit is then acted on by the screen around it. Any
// other read drops it, and so does ConsoleDropClick.
void ConsoleRepeatClick();
void ConsoleDropClick();
bool ConsoleKeyWaiting();
void ConsolePause(int ms);
// The BIOS cursor-type service stand-in; the shape does not move the cursor.
void ConsoleSetCursorType(uint8_t start, uint8_t end);
// Sends the cells to the backend now; reads and pauses do this themselves.
void ConsoleFlush();
// Runs `work` once, at the next key read, pause or wait for a file: after
// the frame due has gone out to the screen and before the wait begins, so
// that slow work a key caused (keeping the draft) does not hold back its
// answer on the screen. A second call before then replaces the first.
void ConsoleAfterFrame(void (*work)());
// Waits until fd can be written again (after EAGAIN); Ctrl-Break typed
// meanwhile stops the program as at a key read.
void ConsoleWaitWritable(int fd);
