// The yes/no prompt. The word on the screen always ends as the answer given,
// except after Esc, which leaves the default word standing.
#include "yes_no.h"

#include "console/console.h"
#include "console/keys.h"
#include "cursor.h"
#include "settings.h"

namespace {

uint8_t UpCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Extended keys arrive as 0 then their scan code, which is judged like any
// typed character: scan 89 (Shift-F6) reads as "Y". A click on the word shown
// is Enter; any other click, and the wheel, is ignored. The cursor waits on
// the focus, and is back after the word for the writes that replace it.
uint8_t ReadAnswerKey(int focusX, int focusY, int wordX, int wordY, int wordLength) {
  for (;;) {
    const uint8_t key = UpCase(ReadKeyParkedAt(focusX, focusY, KeyRead::TakesMouse));
    if (key == Key::ExtendedPrefix && ConsoleMouseNext()) {
      const bool onWord = ConsoleClickY() == wordY && ConsoleClickX() >= wordX && ConsoleClickX() < wordX + wordLength;
      if (ConsoleReadKey() == Scan::MouseClick && onWord) return Key::Enter;
      continue;
    }
    if (key == 'Y' || key == 'N' || key == Key::Enter || key == Key::Esc) return key;
  }
}

// The console's backspace moves left without erasing, so the blank over the
// "s" is written and backed over.
void ReplaceYesWithNo() { ConsoleWrite("\b\b\bNo \b"); }

void ReplaceNoWithYes() { ConsoleWrite("\b\bYes"); }

// focusX, focusY: where the question (or the word) starts.
bool ReadYesNoFocused(int focusX, int focusY) {
  const bool defaultYes = ToolkitSettings.YesNoDefault;
  const int wordX = ConsoleWhereX();
  const int wordY = ConsoleWhereY();
  const std::string_view word = defaultYes ? "Yes" : "No";
  ConsoleWrite(word);
  switch (ReadAnswerKey(focusX, focusY, wordX, wordY, static_cast<int>(word.size()))) {
    case 'Y':
      if (!defaultYes) ReplaceNoWithYes();
      return true;
    case 'N':
      if (defaultYes) ReplaceYesWithNo();
      return false;
    case Key::Enter:
      return defaultYes;
    default:
      ToolkitSettings.YesNoEscaped = true;
      return false;
  }
}

}  // namespace

bool ReadYesNo() { return ReadYesNoFocused(ConsoleWhereX(), ConsoleWhereY()); }

bool AskYesNo(std::string_view question) {
  const int x = ConsoleWhereX();
  const int y = ConsoleWhereY();
  ConsoleSetForeground(LightRed);
  ConsoleWrite(question);
  ConsoleSetForeground(LightCyan);
  return ReadYesNoFocused(x, y);
}
