// The single-line field editor, configured by EditorSettings.
#pragma once

#include <cstdint>
#include <string>

void EditField(uint8_t column, uint8_t row, std::string& text, uint8_t width);
// Edits at the cursor, showing the cursor only while the edit runs.
void EditHere(std::string& text, uint8_t width);
