// A highlight bar over a list of rows: Up and Down move it, wrapping at both
// ends; Enter acts on the row under it; Esc leaves. With the mouse, a click
// on a row is the moves that bring the bar there and Enter, and the wheel is
// Up and Down.
#pragma once

#include <cstddef>
#include <functional>

struct HighlightBar {
  size_t Rows = 0;
  size_t StartRow = 0;  // where the bar stands first
  // Where row 0 starts, in the window the rows are drawn in: the cursor
  // waits on the first cell of the row under the bar.
  int FirstColumn = 2;
  int FirstRow = 2;
  // How many columns from FirstColumn a click takes as on a row; 0: none.
  int ClickWidth = 0;
  // Draws row `index` (0-based) in the colours given: the bar's or a plain row's.
  std::function<void(size_t index, int foreground, int background)> DrawRow;
  // Runs on every pass, before the bar is drawn; may be empty.
  std::function<void(size_t index)> BeforeBar;
  // Enter on row `index`; true leaves the list.
  std::function<bool(size_t index)> OnEnter;
  int BarForeground = 15;  // white on blue
  int BarBackground = 1;
  int RowForeground = 7;  // light grey on black
  int RowBackground = 0;
};

// Starts on StartRow (the first row when out of range) and returns when the list is left. Every pass draws
// the bar again, also after a key that does nothing.
void RunHighlightBar(const HighlightBar& bar);
