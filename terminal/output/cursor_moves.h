// The cursor's moves: the cheapest bytes from one place to another, a pure
// search over the terminal's prices (absolute, relative, stepped, tabbed,
// after a carriage return) and, where the caller offers it, writing the
// cells in between again.
#pragma once

#include <cstddef>
#include <string>

#include "terminal/output/frame_prices.h"

// A place of the cursor, rows and columns from 1.
struct CursorPosition {
  int Row = 0;  // 0: unknown
  int Column = 0;
  // Just past the last column with the wrap still to come (am and xenl):
  // the next glyph lands at the start of the next row.
  bool Pending = false;
};

// Writing again the cells from one column of a row to before another, as
// they already show: a move right that often costs a byte a cell.
class Rewriting {
 public:
  // kNoWay where it cannot be done, or costs more than `within`.
  virtual size_t Price(int row, int from, int to, size_t within) const = 0;
  virtual std::string Bytes(int row, int from, int to) const = 0;

 protected:
  ~Rewriting() = default;
};

class CursorMoves {
 public:
  // prices must outlive the moves; tabWidth: terminfo's `it`, 0 unknown.
  CursorMoves(const FramePrices& prices, int tabWidth) : prices_(prices), tabWidth_(tabWidth) {}
  // Tab stops past this column are never used (the terminal may be wider
  // than what is drawn on).
  void SetColumns(int columns) { columns_ = columns; }

  // The cheapest bytes from `from` to `to`; nothing where they are the same
  // place. printing: a glyph is written right after the move, so a wrap
  // still to come takes the cursor to the next row by itself.
  std::string Move(CursorPosition from, CursorPosition to, bool printing, const Rewriting& rewrite) const;

 private:
  std::string Vertical(int from, int to) const;
  std::string Horizontal(int row, int from, int to, const Rewriting& rewrite) const;
  std::string Step(int row, int from, int to, const Rewriting& rewrite) const;
  std::string TabMove(int row, int from, int to, size_t within, const Rewriting& rewrite) const;

  const FramePrices& prices_;
  int tabWidth_;
  int columns_ = 80;
};
