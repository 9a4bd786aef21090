// The display side of the field editor: the empty field, redraws after each
// change, the cursor cell and the horizontally scrolled view.
#pragma once

#include <string>

// The state of the edit in progress that the display steps work on. Every
// step writes through the console at its cursor with CurrentAttr.
struct FieldView {
  int OriginX = 1;  // window-relative column of the field's first cell
  int OriginY = 1;
  int Width = 1;      // how many characters may be typed
  int ViewWidth = 0;  // taken from EditorSettings when the edit starts
  std::string* Text = nullptr;
  int Position = 1;  // cursor place in the text, 1-based, up to length + 1
  int ViewStart = 1;  // text position shown in the first cell of a scrolled view
};

constexpr char EmptyCellChar = static_cast<char>(176);

// Cells the field occupies: the view width when set, otherwise the width.
int FieldCells(const FieldView& view);
// The text position shown in the field's last cell.
int LastShownPosition(const FieldView& view);
// Only a view narrower than the field scrolls.
bool FieldScrolls(const FieldView& view);

// The text position a click on window cell (x, y) shows: a character's, or
// the end (length + 1) for a cell after the text; 0 outside the field.
int PositionAtCell(const FieldView& view, int x, int y);

// Draws the empty field and the text; sets Position (CursorAtEnd) and ViewStart.
void ShowStart(FieldView& view);
// Redraws from text position p onwards; the console cursor must stand on p's cell.
void RedrawTail(FieldView& view, int p);
void RedrawView(FieldView& view);
// Moves the console cursor to Position's cell, scrolling the view first when
// Position lies outside it.
void PlaceCursor(FieldView& view);
// Redraws the field in the exit colours.
void ShowFinal(FieldView& view);
