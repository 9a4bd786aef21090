#include "terminal/output/screen_view.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <span>

namespace {

bool IsBlank(ScreenCell cell) { return cell.Ch == ' ' || cell.Ch == 0 || cell.Ch == 0xFF; }

// Two cells the eye cannot tell apart: a blank shows only its background.
bool LookAlike(ScreenCell a, ScreenCell b) {
  if (IsBlank(a) && IsBlank(b)) return (a.Attr & 0x70) == (b.Attr & 0x70);
  return a.Ch == b.Ch && a.Attr == b.Attr;
}

ScreenCell At(const ScreenCell* cells, int row, int column) { return cells[(row - 1) * ScreenColumns + column - 1]; }

bool RowRepeats(const ScreenCell* cells, int row) {
  for (int column = 2; column <= ScreenColumns; ++column)
    if (!LookAlike(At(cells, row, column), At(cells, row, 1))) return false;
  return true;
}

// Down the rows shown; the help line's blanks say nothing, its text must stay.
template <typename Shown>
bool ColumnRepeats(const ScreenCell* cells, int column, const Shown& shown) {
  std::optional<ScreenCell> first;
  for (int row = 1; row <= ScreenRows; ++row) {
    if (!shown[row]) continue;
    const ScreenCell cell = At(cells, row, column);
    if (row == ScreenRows && IsBlank(cell)) continue;
    if (!first) first = cell;
    if (!LookAlike(cell, *first)) return false;
  }
  return true;
}

}  // namespace

ScreenView::ScreenView() {
  for (int row = 1; row <= ScreenRows; ++row) rowOf_[row - 1] = terminalRow_[row] = row;
  for (int column = 1; column <= ScreenColumns; ++column) columnOf_[column - 1] = terminalColumn_[column] = column;
}

// Lines that repeat one cell go first, then the lines farthest from the
// cursor; a terminal too small even for the lines always shown loses the
// help line, then the cursor's line.
void ScreenView::Choose(Axis& axis, const Axis& before, int count, int wanted, int cursor, int keptLast) {
  axis.Count = count;
  axis.Wanted = wanted;
  for (int line = 1; line <= count; ++line) axis.Shown[static_cast<size_t>(line)] = true;
  int drop = count - wanted;
  if (drop <= 0) return;
  const Fixed fixed{cursor, keptLast};
  drop = DropRepeated(axis, drop, fixed);
  if (drop > 0) drop = DropFarthest(axis, before, drop, fixed);
  for (int line : {keptLast, cursor})
    if (drop > 0 && line >= 1 && line <= count && axis.Shown[static_cast<size_t>(line)]) {
      axis.Shown[static_cast<size_t>(line)] = false;
      --drop;
    }
}

// A line of the longest band of repeating lines at a time (the later band
// where two are as long, and its last line): a band of backdrop keeps a
// line of it while another is longer, and the fewest lines after it move.
int ScreenView::DropRepeated(Axis& axis, int drop, Fixed fixed) {
  struct Band {
    int Start, Length;
  };
  std::array<Band, ScreenColumns / 2 + 1> bands{};
  size_t count = 0;
  for (int line = 1; line <= axis.Count; ++line) {
    if (!axis.Repeated[static_cast<size_t>(line)] || fixed(line)) continue;
    if (count > 0 && bands[count - 1].Start + bands[count - 1].Length == line)
      ++bands[count - 1].Length;
    else
      bands[count++] = {line, 1};
  }
  for (; drop > 0; --drop) {
    Band* longest = nullptr;
    for (size_t i = 0; i < count; ++i)
      if (bands[i].Length > 0 && (!longest || bands[i].Length >= longest->Length)) longest = &bands[i];
    if (!longest) break;
    axis.Shown[static_cast<size_t>(longest->Start + --longest->Length)] = false;
  }
  return drop;
}

// Of the other lines, a window of those nearest the cursor stays.
int ScreenView::DropFarthest(Axis& axis, const Axis& before, int drop, Fixed fixed) {
  std::array<int, ScreenColumns> others{};
  int n = 0;
  for (int line = 1; line <= axis.Count; ++line)
    if (axis.Shown[static_cast<size_t>(line)] && !fixed(line)) others[static_cast<size_t>(n++)] = line;
  const int keep = std::max(n - drop, 0);
  const int start = WindowStart(axis, before, {others.data(), static_cast<size_t>(n)}, keep, fixed.Cursor);
  axis.Anchor = keep > 0 ? others[static_cast<size_t>(start)] : 0;
  for (int i = 0; i < n; ++i)
    if (i < start || i >= start + keep) axis.Shown[static_cast<size_t>(others[static_cast<size_t>(i)])] = false;
  return drop - (n - keep);
}

// The window of `keep` of the lines: the one before where the repeating
// lines are the same and the cursor still has a line or more of its
// surroundings on either side within it; a panning one moved so that the
// cursor has two thirds of it ahead; else the lines nearest the cursor,
// the earlier one of two as near.
int ScreenView::WindowStart(const Axis& axis, const Axis& before, std::span<const int> others, int keep, int cursor) {
  const int n = static_cast<int>(others.size());
  const int below = static_cast<int>(std::lower_bound(others.begin(), others.end(), cursor) - others.begin());
  const int margin = std::min(keep / 8 + 1, keep / 2);
  if (before.Anchor != 0 && before.Count == axis.Count && before.Wanted == axis.Wanted &&
      before.Repeated == axis.Repeated) {
    int start = static_cast<int>(std::lower_bound(others.begin(), others.end(), before.Anchor) - others.begin());
    start = std::min(start, n - keep);
    const bool roomBefore = start == 0 || start <= below - margin;
    const bool roomAfter = start + keep == n || below + margin <= start + keep;
    if (roomBefore && roomAfter) return start;
    if (axis.Pans) return std::clamp(roomAfter ? below + keep / 3 - keep : below - keep / 3, 0, n - keep);
  }
  int from = below, to = below;  // to exclusive
  while (to - from < keep) {
    const int up = from > 0 ? cursor - others[static_cast<size_t>(from - 1)] : INT_MAX;
    const int down = to < n ? others[static_cast<size_t>(to)] - cursor : INT_MAX;
    if (up <= down)
      --from;
    else
      ++to;
  }
  return from;
}

void ScreenView::Layout(const ScreenCell* cells, CellPlace cursor, int terminalRows, int terminalColumns) {
  Axis rows;
  for (int row = 1; row <= ScreenRows; ++row) rows.Repeated[row] = RowRepeats(cells, row);
  Choose(rows, rowAxis_, ScreenRows, std::clamp(terminalRows, 1, ScreenRows), cursor.Row, ScreenRows);
  Axis columns;
  columns.Pans = true;
  for (int column = 1; column <= ScreenColumns; ++column)
    columns.Repeated[column] = ColumnRepeats(cells, column, rows.Shown);
  Choose(columns, columnAxis_, ScreenColumns, std::clamp(terminalColumns, 1, ScreenColumns), cursor.Column, 0);
  rowAxis_ = rows;
  columnAxis_ = columns;

  rowOf_.fill(0);
  terminalRow_.fill(0);
  rows_ = 0;
  for (int row = 1; row <= ScreenRows; ++row)
    if (rows.Shown[row]) rowOf_[static_cast<size_t>(rows_)] = row, terminalRow_[row] = ++rows_;
  columnOf_.fill(0);
  terminalColumn_.fill(0);
  columns_ = 0;
  for (int column = 1; column <= ScreenColumns; ++column)
    if (columns.Shown[column]) columnOf_[static_cast<size_t>(columns_)] = column, terminalColumn_[column] = ++columns_;
}

std::optional<CellPlace> ScreenView::ScreenPlace(CellPlace terminal) const {
  if (terminal.Row < 1 || terminal.Row > rows_ || terminal.Column < 1 || terminal.Column > columns_) return std::nullopt;
  return CellPlace{rowOf_[static_cast<size_t>(terminal.Row - 1)], columnOf_[static_cast<size_t>(terminal.Column - 1)]};
}

std::optional<CellPlace> ScreenView::TerminalPlace(CellPlace screen) const {
  if (screen.Row < 1 || screen.Row > ScreenRows || screen.Column < 1 || screen.Column > ScreenColumns) return std::nullopt;
  const int row = terminalRow_[static_cast<size_t>(screen.Row)];
  const int column = terminalColumn_[static_cast<size_t>(screen.Column)];
  if (row == 0 || column == 0) return std::nullopt;
  return CellPlace{row, column};
}

void ScreenView::Compose(const ScreenCell* cells, ScreenCell* into) const {
  std::fill_n(into, ScreenCellCount, ScreenCell{});
  for (int row = 1; row <= rows_; ++row)
    for (int column = 1; column <= columns_; ++column)
      into[(row - 1) * ScreenColumns + column - 1] = At(cells, ScreenRow(row), ScreenColumn(column));
}
