// The 80x25 screen seen through a terminal of another size: which of the
// screen's rows and columns the terminal shows, and where. The screen stays
// as the program draws it; a smaller terminal leaves out what carries least:
// rows (and columns) that repeat one cell all along, then what lies
// farthest from the cursor.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "console/console.h"

// Smaller than this the terminal gets the size notice instead of a view: a
// field still has its label, a dozen rows around it and the help line.
constexpr int kViewMinColumns = 40;
constexpr int kViewMinRows = 12;

// A cell's place, rows and columns from 1, on the screen or the terminal.
struct CellPlace {
  int Row = 1;
  int Column = 1;
  bool operator==(const CellPlace&) const = default;
};

class ScreenView {
 public:
  // The whole screen, one to one.
  ScreenView();

  // Works the view out for a frame of these cells on a terminal of this
  // size, with the cursor at this screen cell. The cursor's row and column
  // and the last row (the help line) are always shown. While the rows and
  // columns that repeat one cell stay the same and the cursor stays within
  // the view, the view stays as it was, so that moving the bar or typing
  // does not move the screen.
  void Layout(const ScreenCell* cells, CellPlace cursor, int terminalRows, int terminalColumns);

  // How much of the terminal the view fills: the terminal's size, or the
  // screen's where the terminal is larger.
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  bool Whole() const { return rows_ == ScreenRows && columns_ == ScreenColumns; }

  // The screen cell a terminal cell shows (the mouse's clicks); nothing
  // outside the view.
  std::optional<CellPlace> ScreenPlace(CellPlace terminal) const;
  // Where the terminal shows a screen cell; nothing where it is left out.
  std::optional<CellPlace> TerminalPlace(CellPlace screen) const;

  // The cells as the terminal shows them: the view's Rows() x Columns()
  // from the top left of `into`, laid out as a screen; the rest blank.
  void Compose(const ScreenCell* cells, ScreenCell* into) const;

  // The screen row each terminal row shows, from 1 (0 past Rows()).
  int ScreenRow(int terminalRow) const { return rowOf_[terminalRow - 1]; }
  int ScreenColumn(int terminalColumn) const { return columnOf_[terminalColumn - 1]; }

 private:
  // One axis of the view: which of its lines (rows or columns) are shown.
  struct Axis {
    std::array<bool, ScreenColumns + 1> Repeated{};  // by line, from 1
    std::array<bool, ScreenColumns + 1> Shown{};
    int Count = 0;   // lines on the screen
    int Wanted = 0;  // lines the terminal has room for
    // Columns pan ahead of the cursor, so that typing on moves the view
    // seldom and what was just typed stays in it; rows stay around the
    // cursor.
    bool Pans = false;
    // Of the lines that repeat nothing: the first shown, so that the view
    // holds still while the cursor stays within it (0: none yet).
    int Anchor = 0;
  };
  // The lines always shown: the cursor's, and the help line (rows only).
  struct Fixed {
    int Cursor, Last;
    bool operator()(int line) const { return line == Cursor || line == Last; }
  };
  static void Choose(Axis& axis, const Axis& before, int count, int wanted, int cursor, int keptLast);
  // Each answers how many lines are still to go.
  static int DropRepeated(Axis& axis, int drop, Fixed fixed);
  static int DropFarthest(Axis& axis, const Axis& before, int drop, Fixed fixed);
  static int WindowStart(const Axis& axis, const Axis& before, std::span<const int> others, int keep, int cursor);

  std::array<int, ScreenRows> rowOf_{};
  std::array<int, ScreenColumns> columnOf_{};
  std::array<int, ScreenRows + 1> terminalRow_{};        // by screen row; 0: left out
  std::array<int, ScreenColumns + 1> terminalColumn_{};  // by screen column
  int rows_ = ScreenRows;
  int columns_ = ScreenColumns;
  Axis rowAxis_;
  Axis columnAxis_;
};
