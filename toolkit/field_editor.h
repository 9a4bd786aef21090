// The single-line field editor, configured by EditorSettings, which also
// receives its results.
#pragma once

#include <cstdint>
#include <string>

#include "field_view.h"

// Ctrl-P opens a colour prompt whose field can open another; a key held down
// would otherwise nest prompts without end. Beyond this many open prompts
// Ctrl-P does nothing.
constexpr int MaxColorPromptDepth = 8;

// Gives the digits of the colour code that Ctrl-P inserts (empty for none).
// The colour prompt installs itself as the source; without one Ctrl-P does
// nothing. It may run an edit of its own: the editor keeps its settings and
// results across the call.
using ColorSequenceSource = std::string (*)();
void SetColorSequenceSource(ColorSequenceSource source);

// Edits text in place in a field of `width` typed characters whose first cell
// is at window-relative (column, row).
void EditField(uint8_t column, uint8_t row, std::string& text, uint8_t width);
// Edits at the cursor, showing the cursor only while the edit runs.
void EditHere(std::string& text, uint8_t width);

// The innermost edit in progress, or null between edits: lets tests check
// the editor's invariants between two keys.
const FieldView* ActiveFieldView();
// How many colour prompts are open right now.
int OpenColorPrompts();
