// The field editor: reads keys until one ends the edit, changing the caller's
// text in place and drawing through the FieldView steps.
#include "field_editor.h"

#include <algorithm>
#include <cstddef>

#include "color_text.h"
#include "console/console.h"
#include "console/keys.h"
#include "cursor.h"
#include "settings.h"

namespace {

struct Edit {
  FieldView View;
  std::string Saved;
  bool Inserting = true;
  bool FirstKey = true;
  bool Done = false;
  // The key that ended the edit was typed beyond the width: the text the
  // exit brings back may be shorter, but the key is still not typed, unless
  // a first key's clear has put the cursor back on the field's first cell.
  bool ExitKeyBeyondWidth = false;
  // Fixed for the whole edit, whatever a hot-key handler does to the settings.
  bool UpCase = false;
  bool Numeric = false;
  bool DigitPunct = false;
};

const FieldView* activeView = nullptr;
ColorSequenceSource colorSequenceSource = nullptr;
int openColorPrompts = 0;

// Keeps ActiveFieldView right while edits nest, also when a key read throws.
class ActiveViewScope {
 public:
  explicit ActiveViewScope(const FieldView& view) : previous_(activeView) { activeView = &view; }
  ~ActiveViewScope() { activeView = previous_; }
  ActiveViewScope(const ActiveViewScope&) = delete;
  ActiveViewScope& operator=(const ActiveViewScope&) = delete;

 private:
  const FieldView* previous_;
};

class ColorPromptScope {
 public:
  ColorPromptScope() { ++openColorPrompts; }
  ~ColorPromptScope() { --openColorPrompts; }
  ColorPromptScope(const ColorPromptScope&) = delete;
  ColorPromptScope& operator=(const ColorPromptScope&) = delete;
};

bool InSet(const std::string& set, uint8_t key) {
  return set.find(static_cast<char>(key)) != std::string::npos;
}

std::string& Text(Edit& edit) { return *edit.View.Text; }
int Length(const Edit& edit) { return static_cast<int>(edit.View.Text->size()); }

uint8_t EditAttr() {
  return static_cast<uint8_t>(EditorSettings.EditForeground + 16 * EditorSettings.EditBackground);
}

void ShowCursorShape(bool inserting) {
  if (inserting)
    CursorInsert();
  else
    CursorNormal();
}

// A text that ends the edit replaces what was typed; the position must still
// lie within it for anything that follows.
void ReplaceText(Edit& edit, std::string text) {
  Text(edit) = std::move(text);
  edit.View.Position = std::min(edit.View.Position, Length(edit) + 1);
}

// The first `width` characters without their trailing spaces.
std::string CutAndTrim(const std::string& text, int width) {
  const std::string cut = text.substr(0, static_cast<size_t>(width));
  const size_t last = cut.find_last_not_of(' ');
  return last == std::string::npos ? std::string() : cut.substr(0, last + 1);
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool IsDelimiter(char c) { return InSet(EditorSettings.WordDelimiters, static_cast<uint8_t>(c)); }

bool IsWordStart(const std::string& text, int place) {
  return place > 1 && !IsDelimiter(text[place - 1]) && IsDelimiter(text[place - 2]);
}

// --- Ending ----------------------------------------------------------------

void EndByExtendedKey(Edit& edit, uint8_t scan) {
  auto& s = EditorSettings;
  s.ExitedByExtKey = true;
  s.ExtExitScan = scan;
  if (!s.KeepOnKeyExit) ReplaceText(edit, edit.Saved);
  edit.Done = true;
}

void HandleExitKey(Edit& edit, uint8_t key) {
  auto& s = EditorSettings;
  s.ExitedByKey = true;
  s.ExitKey = static_cast<char>(key);
  edit.Done = true;
  ReplaceText(edit, s.KeepOnKeyExit ? CutAndTrim(Text(edit), edit.View.Width) : edit.Saved);
  // A printable exit key is then typed into the text the edit ended with:
  // the field and the cursor must show that text first, or the typing lands
  // where the old cursor stood and shifts cells out past the field's end.
  RedrawView(edit.View);
  PlaceCursor(edit.View);
}

void HandleEsc(Edit& edit) {
  auto& s = EditorSettings;
  s.Escaped = true;
  if (s.EscapeToZero)
    ReplaceText(edit, "0");
  else if (s.EscapeClears)
    ReplaceText(edit, "");
  else if (!s.EscapeKeeps)
    ReplaceText(edit, edit.Saved);
  edit.Done = true;
}

void HandleAbort(Edit& edit, uint8_t scan) {
  EditorSettings.AbortScan = scan;
  ReplaceText(edit, "");
  edit.Done = true;
}

// --- Keys before their own handling --------------------------------------

bool IsFilteredOut(uint8_t key) {
  const auto& s = EditorSettings;
  if (!s.FilterKeysOn || key == Key::ExtendedPrefix) return false;
  return !InSet(s.FilterKeys, key) && !InSet(s.ExitKeys, key) && !InSet(s.HotKeys, key);
}

bool IsExitKey(uint8_t key) {
  return key != Key::ExtendedPrefix && EditorSettings.ExitKeysOn && InSet(EditorSettings.ExitKeys, key);
}

// True when the key went to the hot-key handler.
bool HandleHotKey(uint8_t key) {
  const auto& s = EditorSettings;
  if (key == Key::ExtendedPrefix || !s.HotKeysOn || !InSet(s.HotKeys, key)) return false;
  if (s.HotKeyHandler) s.HotKeyHandler(static_cast<char>(key));
  return true;
}

void HandleFirstKey(Edit& edit, uint8_t key) {
  if (!edit.FirstKey) return;
  edit.FirstKey = false;
  const auto& s = EditorSettings;
  if (key < Key::FirstPrintable || !s.ClearOnFirstKey) return;
  if (!s.AllowedChars.empty() && !InSet(s.AllowedChars, key)) return;
  Text(edit).clear();
  edit.View.Position = 1;
  edit.ExitKeyBeyondWidth = false;
  edit.View.ViewStart = 1;
  ShowStart(edit.View);
}

// --- Ordinary keys ----------------------------------------------------------

bool AcceptsTyped(const Edit& edit, uint8_t c) {
  const auto& s = EditorSettings;
  if (edit.View.Position > edit.View.Width || edit.ExitKeyBeyondWidth) return false;
  if (!s.AllowedChars.empty() && !InSet(s.AllowedChars, c)) return false;
  if (edit.Numeric) return IsDigit(c) || (c == '-' && edit.View.Position == 1 && s.RangeLow < 0);
  if (edit.DigitPunct) return c >= '.' && c <= ':';
  return true;
}

// Shifts the text right from the cursor; a text already as long as the width
// loses its last character so that it never grows past it.
void OpenGapAtCursor(Edit& edit) {
  FieldView& view = edit.View;
  ConsoleWrite(' ');
  std::string& text = Text(edit);
  const bool full = Length(edit) >= view.Width;
  text.insert(static_cast<size_t>(view.Position - 1), 1, ' ');
  if (full) text.pop_back();
  RedrawTail(view, view.Position + 1);
  PlaceCursor(view);
}

void HandleTyping(Edit& edit, uint8_t c) {
  if (!AcceptsTyped(edit, c)) return;
  FieldView& view = edit.View;
  if (edit.Inserting && view.Position != view.Width) OpenGapAtCursor(edit);
  if (edit.UpCase && !edit.Numeric && !edit.DigitPunct && c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 'a' + 'A');
  std::string& text = Text(edit);
  if (view.Position > Length(edit))
    text.push_back(static_cast<char>(c));
  else
    text[view.Position - 1] = static_cast<char>(c);
  ConsoleWrite(static_cast<char>(c));
  ++view.Position;
  PlaceCursor(view);
}

void HandleBackspace(Edit& edit) {
  FieldView& view = edit.View;
  if (view.Position <= 1) return;
  --view.Position;
  Text(edit).erase(static_cast<size_t>(view.Position - 1), 1);
  PlaceCursor(view);
  RedrawTail(view, view.Position);
  // Stepping back onto the view's second cell shows two more characters to
  // the left, so the user sees what the next Backspace will delete.
  if (FieldScrolls(view) && view.Position > 2 && view.Position == view.ViewStart + 1) {
    view.ViewStart = std::max(1, view.ViewStart - 2);
    RedrawView(view);
  }
  PlaceCursor(view);
}

void InsertColorCode(Edit& edit, const std::string& sequence) {
  FieldView& view = edit.View;
  int inserted = 0;
  if (view.Position != view.Width) {
    const std::string code = "%" + sequence + "%";
    std::string& text = Text(edit);
    text.insert(static_cast<size_t>(view.Position - 1), code);
    if (text.size() > MaxTextLength) text.resize(MaxTextLength);
    inserted = static_cast<int>(code.size());
  }
  RedrawTail(view, view.Position);
  view.Position = std::min(view.Position + inserted, Length(edit) + 1);
  PlaceCursor(view);
}

void HandleCtrlP(Edit& edit) {
  if (!colorSequenceSource || openColorPrompts >= MaxColorPromptDepth) return;
  std::string sequence;
  {
    // The prompt's edit would overwrite this edit's results and switch off
    // its one-shot keys.
    const EditorSettingsScope outer;
    const ColorPromptScope depth;
    sequence = colorSequenceSource();
  }
  SetCursorVisible(true);
  // The edit's own mode: a hot-key handler may have written InsertMode, which
  // does not change it, and the shape must not show a mode that is not on.
  ShowCursorShape(edit.Inserting);
  Console.CurrentAttr = EditAttr();
  if (!sequence.empty()) InsertColorCode(edit, sequence);
}

// --- Extended keys ----------------------------------------------------------

void HandleIns(Edit& edit) {
  edit.Inserting = !edit.Inserting;
  EditorSettings.InsertMode = edit.Inserting;
  ShowCursorShape(edit.Inserting);
}

void HandleDel(Edit& edit) {
  FieldView& view = edit.View;
  if (view.Position > Length(edit)) return;
  Text(edit).erase(static_cast<size_t>(view.Position - 1), 1);
  RedrawTail(view, view.Position);
}

void HandleWordLeft(Edit& edit) {
  FieldView& view = edit.View;
  if (view.Position <= 1) return;
  int place = view.Position - 1;
  while (place > 1 && !IsWordStart(Text(edit), place)) --place;
  view.Position = place;
}

void HandleWordRight(Edit& edit) {
  FieldView& view = edit.View;
  if (view.Position > Length(edit)) return;
  int place = view.Position + 1;
  while (place <= Length(edit) && !IsWordStart(Text(edit), place)) ++place;
  view.Position = place;
}

// Blanks the rest of the text but keeps its length, so trailing spaces stay.
void HandleBlankToEnd(Edit& edit) {
  FieldView& view = edit.View;
  const int length = Length(edit);
  if (view.Position > view.Width || view.Position > length) return;
  std::string& text = Text(edit);
  std::fill(text.begin() + (view.Position - 1), text.end(), ' ');
  const int lastShown = std::min(length, LastShownPosition(view));
  if (lastShown >= view.Position) ConsoleWrite(std::string(lastShown - view.Position + 1, ' '));
}

void HandleScan(Edit& edit, uint8_t scan) {
  const auto& s = EditorSettings;
  if (s.ArrowExit && s.ExtExitKeysOn && InSet(s.ExtExitKeys, scan)) return EndByExtendedKey(edit, scan);
  FieldView& view = edit.View;
  switch (scan) {
    case Scan::Home:
      view.Position = 1;
      return;
    case Scan::Up:
    case Scan::Down:
      if (s.ArrowExit) EndByExtendedKey(edit, scan);
      return;
    case Scan::Left:
      view.Position = std::max(1, view.Position - 1);
      return;
    case Scan::Right:
      view.Position = std::min(Length(edit) + 1, view.Position + 1);
      return;
    case Scan::End:
      view.Position = Length(edit) + 1;
      return;
    case Scan::Ins:
      return HandleIns(edit);
    case Scan::Del:
      return HandleDel(edit);
    case Scan::CtrlLeft:
      return HandleWordLeft(edit);
    case Scan::CtrlRight:
      return HandleWordRight(edit);
    case Scan::CtrlEnd:
      return HandleBlankToEnd(edit);
    default:
      if (s.AbortKeysOn && InSet(s.AbortKeys, scan)) HandleAbort(edit, scan);
      return;
  }
}

void HandleKey(Edit& edit, uint8_t key);

// A click in the field puts the cursor on the character clicked; anywhere
// else it is Enter, and the click waits to be read again by the screen
// around the field, which acts on what was clicked. The wheel does nothing.
void HandleMouse(Edit& edit, uint8_t scan) {
  if (scan != Scan::MouseClick) return;
  if (const int position = PositionAtCell(edit.View, ConsoleClickX(), ConsoleClickY())) {
    edit.View.Position = position;
    return;
  }
  HandleKey(edit, Key::Enter);
  if (edit.Done) ConsoleRepeatClick();
}

void HandleExtendedKey(Edit& edit, uint8_t scan) {
  if (Scan::IsMouse(scan))
    HandleMouse(edit, scan);
  else
    HandleScan(edit, scan);
  PlaceCursor(edit.View);
}

void HandleOwnKey(Edit& edit, uint8_t key) {
  switch (key) {
    case Key::ExtendedPrefix:
      return HandleExtendedKey(edit, ConsoleReadKey());
    case Key::Enter:
      edit.Done = true;
      return;
    case Key::Esc:
      return HandleEsc(edit);
    case Key::Backspace:
      return HandleBackspace(edit);
    case Key::CtrlP:
      return HandleCtrlP(edit);
    default:
      if (key >= Key::FirstPrintable) HandleTyping(edit, key);
      return;
  }
}

void HandleKey(Edit& edit, uint8_t key) {
  if (IsFilteredOut(key)) return;
  if (IsExitKey(key)) {
    edit.ExitKeyBeyondWidth = edit.View.Position > edit.View.Width;
    HandleExitKey(edit, key);
    // The edit has ended: a control key must not go on to change the text
    // it ended with; a printable exit key is typed as well.
    if (key < Key::FirstPrintable) return;
  }
  if (HandleHotKey(key)) return;
  HandleFirstKey(edit, key);
  HandleOwnKey(edit, key);
}

// --- Start and end --------------------------------------------------------

void AppendPathBackslash(std::string& text) {
  const auto& s = EditorSettings;
  if (s.Escaped || !s.PathInput || !s.PathBackslash || text.empty() || text.back() == '\\') return;
  if (text.size() < MaxTextLength) text.push_back('\\');
}

void CheckRange(Edit& edit) {
  const auto& s = EditorSettings;
  if (!s.NumericInput || (s.RangeLow == -1 && s.RangeHigh == -1)) return;
  if (ParseLeadingInt(Text(edit)) < s.RangeLow) Text(edit) = edit.Saved;
  if (ParseLeadingInt(Text(edit)) > s.RangeHigh) Text(edit) = edit.Saved;
}

}  // namespace

namespace {

// The edit as it starts: what it takes from the settings once, and the field
// drawn with the cursor on its first cell.
Edit BeginEdit(uint8_t column, uint8_t row, std::string& text, uint8_t width) {
  auto& s = EditorSettings;
  Edit edit;
  edit.Saved = text;
  edit.Inserting = s.InsertMode;
  ShowCursorShape(edit.Inserting);
  edit.UpCase = s.UpCaseInput;
  edit.Numeric = s.NumericInput;
  edit.DigitPunct = s.DigitPunctInput;
  s.ExitedByExtKey = false;

  edit.View.OriginX = column;
  edit.View.OriginY = row;
  edit.View.Width = width;
  // Taken once, so that the cells drawn stay the cells redrawn.
  edit.View.ViewWidth = s.ViewWidth;
  edit.View.Text = &text;
  ConsoleGoto(column, row);
  Console.CurrentAttr = EditAttr();
  edit.View.Position = 1;
  ShowStart(edit.View);
  PlaceCursor(edit.View);
  return edit;
}

}  // namespace

void EditField(uint8_t column, uint8_t row, std::string& text, uint8_t width) {
  auto& s = EditorSettings;
  s.Escaped = false;
  const uint8_t startAttr = Console.CurrentAttr;
  const int startX = ConsoleWhereX();
  const int startY = ConsoleWhereY();
  if (text.size() > MaxTextLength) text.resize(MaxTextLength);

  const bool startInsertMode = s.InsertMode;
  Edit edit = BeginEdit(column, row, text, width);
  {
    ActiveViewScope active(edit.View);
    while (!edit.Done) HandleKey(edit, ConsoleReadKey(KeyRead::TakesMouse));
  }

  AppendPathBackslash(text);
  CheckRange(edit);
  ShowFinal(edit.View);
  ConsoleGoto(startX, startY);
  Console.CurrentAttr = startAttr;
  s.InsertMode = startInsertMode;
  // The one-shot settings last for one edit.
  s.FilterKeysOn = false;
  s.HotKeysOn = false;
  s.ExitKeysOn = false;
}

void EditHere(std::string& text, uint8_t width) {
  SetCursorVisible(true);
  EditField(static_cast<uint8_t>(ConsoleWhereX()), static_cast<uint8_t>(ConsoleWhereY()), text, width);
  SetCursorVisible(false);
}

void SetColorSequenceSource(ColorSequenceSource source) { colorSequenceSource = source; }

const FieldView* ActiveFieldView() { return activeView; }

int OpenColorPrompts() { return openColorPrompts; }
