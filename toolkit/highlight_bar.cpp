#include "highlight_bar.h"

#include <cstdint>
#include <utility>

#include "console/console.h"
#include "console/keys.h"
#include "cursor.h"

namespace {

// The row a click landed on, or Rows when it missed them all.
size_t RowClicked(const HighlightBar& bar) {
  const int x = ConsoleClickX() - bar.FirstColumn;
  const int y = ConsoleClickY() - bar.FirstRow;
  if (x < 0 || x >= bar.ClickWidth || y < 0 || static_cast<size_t>(y) >= bar.Rows) return bar.Rows;
  return static_cast<size_t>(y);
}

}  // namespace

void RunHighlightBar(const HighlightBar& bar) {
  size_t current = bar.StartRow < bar.Rows ? bar.StartRow : 0;
  // A click on another row moves the bar there first; the Enter it also
  // stands for then comes on the next pass, after the bar was drawn there.
  bool enterNext = false;
  for (;;) {
    if (bar.BeforeBar) bar.BeforeBar(current);
    bar.DrawRow(current, bar.BarForeground, bar.BarBackground);

    uint8_t key = std::exchange(enterNext, false)
                      ? Key::Enter
                      : ReadKeyParkedAt(bar.FirstColumn, bar.FirstRow + static_cast<int>(current), KeyRead::TakesMouse);
    if (key == Key::ExtendedPrefix) {
      uint8_t scan = ConsoleReadKey();
      if (scan == Scan::WheelUp) scan = Scan::Up;
      if (scan == Scan::WheelDown) scan = Scan::Down;
      if (scan == Scan::Up || scan == Scan::Down) {
        bar.DrawRow(current, bar.RowForeground, bar.RowBackground);
        current = scan == Scan::Up ? (current + bar.Rows - 1) % bar.Rows : (current + 1) % bar.Rows;
      }
      if (scan != Scan::MouseClick) continue;
      const size_t row = RowClicked(bar);
      if (row == bar.Rows) continue;
      if (row != current) {
        bar.DrawRow(current, bar.RowForeground, bar.RowBackground);
        current = row;
        enterNext = true;
        continue;
      }
      key = Key::Enter;
    }
    if (key == Key::Esc) return;
    if (key == Key::Enter && bar.OnEnter(current)) return;
  }
}
