// How a field looks while it is edited and afterwards: light-shade cells
// where no character is, and a view that scrolls only when the cursor
// leaves it. Every character takes one cell, and nothing is written past the
// field's last cell, although colour codes can make a text longer than the field.
#include "field_view.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "color_text.h"
#include "console/console.h"
#include "settings.h"
#include "video.h"

namespace {

int Length(const FieldView& view) { return static_cast<int>(view.Text->size()); }

char CellChar(const FieldView& view, int position) {
  if (position < 1 || position > Length(view)) return EmptyCellChar;
  return (*view.Text)[position - 1];
}

void GotoOrigin(const FieldView& view) { ConsoleGoto(view.OriginX, view.OriginY); }

// One cell for each character, control characters included.
void WriteCells(std::string_view text) {
  for (char c : text) WriteCharCell(c);
}

// Writes the cells of text positions from..to at the cursor.
void WritePositions(const FieldView& view, int from, int to) {
  for (int i = from; i <= to; ++i) WriteCharCell(CellChar(view, i));
}

}  // namespace

int FieldCells(const FieldView& view) { return view.ViewWidth != 0 ? view.ViewWidth : view.Width; }

int LastShownPosition(const FieldView& view) {
  return view.ViewWidth != 0 ? view.ViewStart + view.ViewWidth - 1 : view.Width;
}

bool FieldScrolls(const FieldView& view) { return view.ViewWidth != 0 && view.ViewWidth < view.Width; }

int PositionAtCell(const FieldView& view, int x, int y) {
  if (y != view.OriginY || x < view.OriginX || x >= view.OriginX + FieldCells(view)) return 0;
  const int first = FieldScrolls(view) ? view.ViewStart : 1;
  return std::min(first + x - view.OriginX, Length(view) + 1);
}

void ShowStart(FieldView& view) {
  GotoOrigin(view);
  ConsoleWrite(std::string(FieldCells(view), EmptyCellChar));
  GotoOrigin(view);
  view.ViewStart = 1;
  const int length = Length(view);
  if (EditorSettings.CursorAtEnd) view.Position = length + 1;
  if (view.ViewWidth == 0) {
    WriteCells(std::string_view(*view.Text).substr(0, static_cast<size_t>(view.Width)));
    return;
  }
  // Only a scrolling view may start further in: a view that does not scroll
  // places its cursor as if ViewStart were 1.
  if (FieldScrolls(view) && EditorSettings.CursorAtEnd && length > view.ViewWidth)
    view.ViewStart = length - view.ViewWidth + 1;
  WriteCells(std::string_view(*view.Text).substr(view.ViewStart - 1, view.ViewWidth));
}

void RedrawTail(FieldView& view, int p) {
  WritePositions(view, p, LastShownPosition(view));
}

void RedrawView(FieldView& view) {
  GotoOrigin(view);
  WritePositions(view, view.ViewStart, LastShownPosition(view));
}

void PlaceCursor(FieldView& view) {
  const int p = view.Position;
  if (!FieldScrolls(view)) {
    ConsoleGoto(view.OriginX + p - 1, view.OriginY);
    return;
  }
  if (p < view.ViewStart) {
    // The cells after the text's end show the empty-cell character already;
    // writing them again could write the window's last cell and scroll it.
    view.ViewStart = p;
    GotoOrigin(view);
    WritePositions(view, p, std::min(Length(view), LastShownPosition(view)));
    GotoOrigin(view);
    return;
  }
  if (view.ViewStart + view.ViewWidth - 1 > p) {
    ConsoleGoto(view.OriginX + p - view.ViewStart, view.OriginY);
    return;
  }
  view.ViewStart = p - view.ViewWidth + 1;
  RedrawView(view);
  ConsoleGoto(view.OriginX + view.ViewWidth - 1, view.OriginY);
}

void ShowFinal(FieldView& view) {
  const auto& settings = EditorSettings;
  GotoOrigin(view);
  Console.CurrentAttr = static_cast<uint8_t>(settings.ExitForeground + 16 * settings.ExitBackground);
  ConsoleWrite(std::string(FieldCells(view), ' '));
  GotoOrigin(view);
  const std::string& text = *view.Text;
  if (settings.ColorCodesOnExit) {
    WriteColoredCells(FitToWidth(text, static_cast<int16_t>(FieldCells(view))));
    return;
  }
  // Codes shown as characters take a cell each, so the plain text is cut
  // by its characters; the spaces written above fill what it leaves.
  WriteCells(std::string_view(text).substr(0, static_cast<size_t>(FieldCells(view))));
}
