// The colour sequence prompt: a small pop-up whose three-digit field is an
// edit nested inside the edit that asked for it.
#include "color_prompt.h"

#include <cstdint>

#include "console/console.h"
#include "field_editor.h"
#include "popup.h"
#include "settings.h"
#include "video.h"

namespace {

// The settings the prompt's own edit changes; everything else is the
// surrounding edit's.
struct PromptSettings {
  uint8_t ViewWidth;
  bool InsertMode, NumericInput, DigitPunctInput, EscapeClears;
  uint8_t EditForeground, EditBackground, ExitForeground, ExitBackground;

  static PromptSettings Take() {
    const auto& s = EditorSettings;
    return {s.ViewWidth,      s.InsertMode,     s.NumericInput,   s.DigitPunctInput, s.EscapeClears,
            s.EditForeground, s.EditBackground, s.ExitForeground, s.ExitBackground};
  }
  void PutBack() const {
    auto& s = EditorSettings;
    s.ViewWidth = ViewWidth;
    s.InsertMode = InsertMode;
    s.NumericInput = NumericInput;
    s.DigitPunctInput = DigitPunctInput;
    s.EscapeClears = EscapeClears;
    s.EditForeground = EditForeground;
    s.EditBackground = EditBackground;
    s.ExitForeground = ExitForeground;
    s.ExitBackground = ExitBackground;
  }
};

}  // namespace

std::string AskColorSequence() {
  auto& s = EditorSettings;
  const WindowRect window = ConsoleGetWindow();
  const PromptSettings saved = PromptSettings::Take();
  s.ViewWidth = 0;
  s.InsertMode = false;
  s.EscapeClears = true;
  s.EditForeground = 15;
  s.EditBackground = 1;
  s.ExitForeground = 3;
  s.ExitBackground = 0;
  const int x = ConsoleWhereX();
  const int y = ConsoleWhereY();

  ConsoleSetForeground(3);
  ConsoleSetBackground(0);
  SaveBuffer buffer{};
  OpenPopup(buffer, 28, 11, 52, 15, 3, 0, 8, "Color", true);
  ConsoleGoto(2, 2);
  ConsoleWrite("Enter Sequence:");
  ConsoleGoto(2, 3);
  ConsoleSetForeground(9);
  ConsoleSetBackground(0);
  ConsoleWrite(">");
  s.NumericInput = true;
  s.DigitPunctInput = false;
  std::string sequence = "070";
  EditHere(sequence, 3);
  ClosePopup(buffer);

  ConsoleWindow(window.Left, window.Top, window.Right, window.Bottom);
  ConsoleGoto(x, y);
  saved.PutBack();
  return sequence;
}
