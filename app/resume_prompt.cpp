#include "resume_prompt.h"

#include <string>

#include "banner.h"
#include "console/console.h"
#include "mailer_list.h"
#include "toolkit/popup.h"
#include "toolkit/settings.h"
#include "toolkit/yes_no.h"

std::string KeptAtText(std::time_t keptAt) {
  std::tm local{};
  char text[32] = "an unknown time";
  if (::localtime_r(&keptAt, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d at %H:%M", &local);
  return std::string("It was last kept on ") + text + ".";
}

bool AskToResume(std::time_t keptAt, bool behind) {
  const uint8_t attr = Console.CurrentAttr;
  DrawBackdrop();
  OpenPopup(InputBuffer, 10, 9, 70, 15, Cyan, Black, DoubleAcrossFrame, "Interrupted Application", true);
  ConsoleSetForeground(White);
  ConsoleGoto(3, 2);
  ConsoleWrite(ResumeNotice);
  ConsoleGoto(3, 3);
  ConsoleWrite(KeptAtText(keptAt));
  if (behind) {
    ConsoleGoto(3, 4);
    ConsoleWrite(ResumeBehindNotice);
  }
  ConsoleGoto(3, 5);
  const bool defaultYes = ToolkitSettings.YesNoDefault;
  ToolkitSettings.YesNoDefault = true;
  ToolkitSettings.YesNoEscaped = false;
  const bool yes = AskYesNo(ResumeQuestion) || ToolkitSettings.YesNoEscaped;
  ToolkitSettings.YesNoEscaped = false;
  ToolkitSettings.YesNoDefault = defaultYes;
  ClosePopup(InputBuffer);
  Console.CurrentAttr = attr;
  return yes;
}
