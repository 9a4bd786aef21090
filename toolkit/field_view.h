// The display side of the field editor: the empty field, redraws after each
// change, the cursor cell and the horizontally scrolled view.
#pragma once

#include <string>

// The state of the edit in progress that the display steps work on.
struct FieldView {
  int OriginX = 1;  // window-relative column of the field's first cell
  int OriginY = 1;
  int Width = 1;    // W
  std::string* Text = nullptr;
  int Position = 1;  // cursor place in the text, 1-based
  int ViewStart = 1;
};

// Cells the field occupies: ViewWidth when set, otherwise the width.
int FieldCells(const FieldView& view);
bool FieldScrolls(const FieldView& view);
void ShowStart(FieldView& view);
void RedrawTail(FieldView& view, int p);
void RedrawView(FieldView& view);
void PlaceCursor(FieldView& view);
void ShowFinal(FieldView& view);

constexpr char EmptyCellChar = static_cast<char>(176);
