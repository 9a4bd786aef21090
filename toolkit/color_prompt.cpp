// The colour sequence prompt: a small pop-up whose three-digit field is an
// edit nested inside the edit that asked for it.
#include "color_prompt.h"

#include "console/console.h"
#include "field_editor.h"
#include "popup.h"
#include "settings.h"
#include "video.h"

std::string AskColorSequence() {
  auto& s = EditorSettings;
  const WindowRect window = ConsoleGetWindow();
  // The prompt's own edit borrows settings; every one comes back afterwards.
  const EditorSettingsScope borrowed;
  s.ViewWidth = 0;
  s.InsertMode = false;
  s.EscapeClears = true;
  s.EditForeground = 15;
  s.EditBackground = 1;
  s.ExitForeground = 3;
  s.ExitBackground = 0;
  const int x = ConsoleWhereX();
  const int y = ConsoleWhereY();

  ConsoleSetForeground(Cyan);
  ConsoleSetBackground(Black);
  SaveBuffer buffer{};
  OpenPopup(buffer, 28, 11, 52, 15, Cyan, Black, DoubleAcrossFrame, "Color", true);
  ConsoleGoto(2, 2);
  ConsoleWrite("Enter Sequence:");
  ConsoleGoto(2, 3);
  ConsoleSetForeground(LightBlue);
  ConsoleSetBackground(Black);
  ConsoleWrite(">");
  s.NumericInput = true;
  s.DigitPunctInput = false;
  std::string sequence = "070";
  EditHere(sequence, 3);
  ClosePopup(buffer);

  ConsoleWindow(window.Left, window.Top, window.Right, window.Bottom);
  ConsoleGoto(x, y);
  return sequence;
}

void InstallColorPrompt() { SetColorSequenceSource(AskColorSequence); }
