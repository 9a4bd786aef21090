// The yes/no prompt. The word on the screen always ends as the answer given,
// except after Esc, which leaves the default word standing.
#include "yes_no.h"

#include "console/console.h"
#include "console/keys.h"
#include "settings.h"

namespace {

uint8_t UpCase(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Extended keys arrive as 0 then their scan code, which is judged like any
// typed character: scan 89 (Shift-F6) reads as "Y".
uint8_t ReadAnswerKey() {
  for (;;) {
    const uint8_t key = UpCase(ConsoleReadKey());
    if (key == 'Y' || key == 'N' || key == Key::Enter || key == Key::Esc) return key;
  }
}

// The console's backspace moves left without erasing, so the blank over the
// "s" is written and backed over.
void ReplaceYesWithNo() { ConsoleWrite("\b\b\bNo \b"); }

void ReplaceNoWithYes() { ConsoleWrite("\b\bYes"); }

}  // namespace

bool ReadYesNo() {
  const bool defaultYes = ToolkitSettings.YesNoDefault;
  ConsoleWrite(defaultYes ? "Yes" : "No");
  switch (ReadAnswerKey()) {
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

bool AskYesNo(std::string_view question) {
  ConsoleSetForeground(12);
  ConsoleWrite(question);
  ConsoleSetForeground(11);
  return ReadYesNo();
}
