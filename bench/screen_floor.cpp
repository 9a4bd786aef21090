#include "screen_floor.h"

#include <algorithm>

ScreenShot TakeScreenShot(const ConsoleRecord& console) {
  ScreenShot shot;
  std::copy(std::begin(console.Cells), std::end(console.Cells), shot.Cells.begin());
  shot.CursorColumn = console.Window.Left + console.CursorX - 1;
  shot.CursorRow = console.Window.Top + console.CursorY - 1;
  shot.CursorVisible = !CursorTypeHidden(console.Cursor);
  shot.CursorInsert = CursorTypeInsert(console.Cursor);
  return shot;
}

ScreenShot BlankScreen() { return {}; }

int GlyphBytes(uint8_t ch) {
  // Lengths of the Unicode glyphs of code page 437 in UTF-8: the PC symbols
  // below 32 are mostly in U+2xxx, the upper half mixes Latin-1, Greek, box
  // drawing and mathematical signs.
  static constexpr uint8_t kUpperQuarter[32] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 3,
                                                3, 2, 3, 3, 3, 3, 2, 3, 2, 3, 2, 3, 3, 2, 3, 2};
  if (ch == 0 || (ch >= 32 && ch < 127)) return 1;
  if (ch < 32) return (ch == 0x14 || ch == 0x15) ? 2 : 3;
  if (ch == 127) return 3;
  if (ch < 0xB0) return (ch == 0x9E || ch == 0xA9) ? 3 : 2;
  if (ch < 0xE0) return 3;
  return kUpperQuarter[ch - 0xE0];
}

namespace {

struct Pos {
  int Column;  // 81: just wrote column 80, the terminal's pending wrap
  int Row;
  bool operator==(const Pos&) const = default;
};

int Digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// CSI n X with the count left out when it is 1.
int CsiCount(int n) { return n == 1 ? 3 : 3 + Digits(n); }

int Cup(Pos to) {
  if (to.Column == 1) return to.Row == 1 ? 3 : 3 + Digits(to.Row);
  return 4 + Digits(to.Row) + Digits(to.Column);
}

int Horizontal(int from, int to) {
  if (from == to) return 0;
  int best = to == 1 ? 1 : 3 + Digits(to);  // CR, or HPA
  if (to > from) return std::min(best, CsiCount(to - from));
  const int back = std::min(from, 80) - to;
  best = std::min({best, back, CsiCount(back)});  // backspaces or CUB
  return std::min(best, 1 + (to > 1 ? CsiCount(to - 1) : 0));
}

int Vertical(int from, int to) {
  if (from == to) return 0;
  if (to > from) return std::min({to - from, CsiCount(to - from), 3 + Digits(to)});  // LF, CUD, VPA
  return std::min({from - to == 1 ? 2 : 1000, CsiCount(from - to), 3 + Digits(to)});  // RI, CUU, VPA
}

int Move(Pos from, Pos to) {
  if (from == to) return 0;
  if (from.Column == 81 && to.Column == 1 && to.Row == from.Row + 1) return 0;  // the wrap does it
  int best = Cup(to);
  if (from.Row == to.Row) return std::min(best, Horizontal(from.Column, to.Column));
  const int column = from.Column == 81 ? 80 : from.Column;
  return std::min(best, Vertical(from.Row, to.Row) + Horizontal(column, to.Column));
}

bool IsBlank(ScreenCell c) { return c.Ch == ' ' || c.Ch == 0; }
int Fg(ScreenCell c) { return c.Attr & 15; }
int Bg(ScreenCell c) { return (c.Attr >> 4) & 7; }
int Blink(ScreenCell c) { return c.Attr >> 7; }

// Cells that look the same: a blank shows only its background.
bool LooksSame(ScreenCell a, ScreenCell b) {
  if (IsBlank(a) && IsBlank(b)) return Bg(a) == Bg(b);
  return a.Ch == b.Ch && a.Attr == b.Attr;
}

// The terminal's current colours; -1 where nothing fixed them yet, which
// the floor takes as already right.
struct Pen {
  int Fg = -1, Bg = -1, Blink = -1;

  int Change(ScreenCell c) {
    int params = 0, length = 0;
    auto need = [&](int& have, int want, int chars) {
      if (have != -1 && have != want) {
        ++params;
        length += chars;
      }
      have = want;
    };
    if (!IsBlank(c)) {
      need(Fg, ::Fg(c), 2);  // 3x or 9x
      need(Blink, ::Blink(c), ::Blink(c) ? 1 : 2);
    }
    need(Bg, ::Bg(c), 2);
    return params == 0 ? 0 : 3 + length + params - 1;
  }
};

struct Writer {
  const ScreenShot& After;
  bool Shortcuts;
  Pos Cursor;
  Pen Colours;
  FloorCost Cost;

  ScreenCell At(int column, int row) const { return After.Cells[(row - 1) * ScreenColumns + column - 1]; }

  // Writes columns first..last of a row; a run of one look costs its first
  // glyph and a REP (CSI n b) when that is shorter. Only counts unless apply.
  int Emit(int first, int last, int row, bool apply) {
    Pen pen = Colours;
    int cost = 0;
    for (int c = first; c <= last;) {
      const ScreenCell cell = At(c, row);
      const int colour = pen.Change(cell);
      int run = 1;
      while (Shortcuts && c + run <= last && LooksSame(At(c + run, row), cell)) ++run;
      const int glyph = IsBlank(cell) ? 1 : GlyphBytes(cell.Ch);
      cost += colour + glyph + std::min(glyph * (run - 1), run > 1 ? CsiCount(run - 1) : 0);
      c += run;
    }
    if (apply) {
      Colours = pen;
      Cost.Total += static_cast<size_t>(cost);
      Cursor = {last + 1, row};
    }
    return cost;
  }

  // Gets to the start of a run: a cursor move, or rewriting the unchanged
  // cells in between when that is shorter.
  void Reach(int column, int row) {
    const Pos to{column, row};
    const int move = Move(Cursor, to);
    if (Cursor.Row == row && Cursor.Column < column && Emit(Cursor.Column, column - 1, row, false) < move) {
      Emit(Cursor.Column, column - 1, row, true);
      return;
    }
    Cost.Total += static_cast<size_t>(move);
    Cursor = to;
  }

  // A run of blanks in one colour can be erased (ECH, or EL to the row's
  // end) instead of written; the cursor then stays where it was.
  bool TryErase(int first, int last, int row, bool& rowDone) {
    if (!Shortcuts) return false;
    for (int c = first; c <= last; ++c)
      if (!IsBlank(At(c, row)) || Bg(At(c, row)) != Bg(At(first, row))) return false;
    bool blankToEnd = true;
    for (int c = last + 1; c <= ScreenColumns && blankToEnd; ++c)
      blankToEnd = IsBlank(At(c, row)) && Bg(At(c, row)) == Bg(At(first, row));
    Pen trial = Colours;
    const int erase = trial.Change(At(first, row)) + (blankToEnd ? 3 : CsiCount(last - first + 1));
    if (erase >= Emit(first, last, row, false)) return false;
    Colours = trial;
    Cost.Total += static_cast<size_t>(erase);
    rowDone = blankToEnd;
    return true;
  }
};

}  // namespace

FloorCost FloorBytes(const ScreenShot& before, const ScreenShot& after, bool shortcuts) {
  Writer w{after, shortcuts, {before.CursorColumn, before.CursorRow}, {}, {}};
  for (int row = 1; row <= ScreenRows; ++row) {
    auto changed = [&](int column) {
      const size_t i = static_cast<size_t>((row - 1) * ScreenColumns + column - 1);
      return !LooksSame(before.Cells[i], after.Cells[i]);
    };
    bool rowDone = false;
    for (int column = 1; column <= ScreenColumns && !rowDone;) {
      if (!changed(column)) {
        ++column;
        continue;
      }
      int last = column;
      while (last < ScreenColumns && changed(last + 1)) ++last;
      w.Reach(column, row);
      if (!w.TryErase(column, last, row, rowDone)) w.Emit(column, last, row, true);
      column = last + 1;
    }
  }
  for (size_t i = 0; i < after.Cells.size(); ++i)
    if (!LooksSame(before.Cells[i], after.Cells[i])) ++w.Cost.ChangedCells;
  // A shown cursor must end where the console has it; rewriting the cells
  // on the way can beat a move there too.
  if (after.CursorVisible) w.Reach(after.CursorColumn, after.CursorRow);
  if (after.CursorVisible != before.CursorVisible) w.Cost.Total += 6;  // DECTCEM
  if (after.CursorVisible && after.CursorInsert != before.CursorInsert) w.Cost.Total += 5;  // DECSCUSR
  return w.Cost;
}
