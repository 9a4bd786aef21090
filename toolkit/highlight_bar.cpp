/*
 * Loops over keys, holding just the current row index; drawing and Enter's action go through the
 * caller's callbacks.
 */
#include "highlight_bar.h"

#include <cstdint>

#include "console/console.h"
#include "console/keys.h"
#include "cursor.h"

void RunHighlightBar(const HighlightBar& bar) {
  size_t current = bar.StartRow < bar.Rows ? bar.StartRow : 0;
  for (;;) {
    if (bar.BeforeBar) bar.BeforeBar(current);
    bar.DrawRow(current, bar.BarForeground, bar.BarBackground);

    const uint8_t key = ReadKeyParkedAt(bar.FirstColumn, bar.FirstRow + static_cast<int>(current));
    if (key == Key::ExtendedPrefix) {
      const uint8_t scan = ConsoleReadKey();
      if (scan == Scan::Up || scan == Scan::Down) {
        // Restore the old row before the index moves; the next pass draws only the new one.
        bar.DrawRow(current, bar.RowForeground, bar.RowBackground);
        // Adding Rows first keeps the unsigned index from underflowing: with 5 rows, Up from 0
        // gives 4.
        current = scan == Scan::Up ? (current + bar.Rows - 1) % bar.Rows : (current + 1) % bar.Rows;
      }
      continue;
    }
    if (key == Key::Esc) return;
    if (key == Key::Enter && bar.OnEnter(current)) return;
  }
}
