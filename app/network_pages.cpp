// The four information pages about the network, each ending in a yes/no
// question, and the sub-domain entry after the e-mail question.
#include "network_pages.h"

#include "applicant.h"
#include "banner.h"
#include "console/console.h"
#include "draft.h"
#include "mailer_list.h"
#include "toolkit/settings.h"
#include "toolkit/yes_no.h"

// The question lands where the last line end leaves the cursor, so the
// number of lines fixes its row.
const std::array<NetworkPage, 4> NetworkPages = {{
    {9,
     {"Tavix is a growing network.  There are still several areas which",
      "do not have Area Coordinators or Regional Coordinators.  ",
      "",
      "We are always looking for people who are willing to take the task of ",
      "being a Regional Coordinator, Area Coordinator or a Hub for there area",
      "",
      ""},
     "Would you be willing to be a Hub or Host? "},
    {9,
     {"Tavix offers several InterBBS games.  Thay include BRE and Starfarer Reach. ",
      "We welcome any new members to our InterBBS games.  If you select yes below",
      "our IPgames Coordinator will send you all the necessary information to get",
      "Started!",
      "",
      ""},
     "Would you like more information on Tavix's InterBBS Games? "},
    {8,
     {"Tavix offers *FREE* internet E-Mail access to you and the users of your BBS!",
      "",
      "Each BBS in Tavix is allowed to pick a Sub-Domain name.  For example a BBS ",
      "with the name of 'Harbor Lights' may have a Sub-Domain of harbor.    ",
      "",
      "An address would like like this:  dwalker%harbor@tavix.example.org",
      "",
      "Please review TAVGATE.TXT for more information on the rules of this service.",
      "",
      "By selection Yes below you will be setup to access the Tavix E-Mail gateway!",
      "",
      ""},
     "Would you like internet E-Mail access for your BBS? "},
    {9,
     {"Moderators are the backbone of an echo.  Thay make the rules. Thay keep things",
      "going.  Thay handley any problems that may come up.  ",
      "",
      ""},
     "Would you be willing to be a moderator of an echo? "},
}};

bool QuestionDefault(int page) {
  return Progress.Answered[page] ? Applicant.Answers[page] != 0 : ToolkitSettings.YesNoDefault;
}

namespace {

// A question answered before (in a draft or a file read back) offers that
// answer as its default, and Esc leaves it standing, as Esc leaves a field's
// text; any other question is asked as ever.
bool AskQuestion(int page) {
  const std::string_view question = NetworkPages[page - 1].Question;
  if (!Progress.Answered[page]) return AskYesNo(question);
  const bool kept = QuestionDefault(page);
  const bool defaultYes = ToolkitSettings.YesNoDefault;
  const bool escapedBefore = ToolkitSettings.YesNoEscaped;
  ToolkitSettings.YesNoDefault = kept;
  ToolkitSettings.YesNoEscaped = false;
  bool yes = AskYesNo(question);
  if (ToolkitSettings.YesNoEscaped) yes = kept;
  ToolkitSettings.YesNoEscaped = ToolkitSettings.YesNoEscaped || escapedBefore;
  ToolkitSettings.YesNoDefault = defaultYes;
  return yes;
}

}  // namespace

void AskNetworkQuestions() {
  for (int page = 1; page <= 4; ++page) {
    const NetworkPage& p = NetworkPages[page - 1];
    ConsoleClear();
    DrawBanner();
    ConsoleGoto(1, p.FirstRow);
    for (std::string_view line : p.Lines) ConsoleWriteLine(line);
    Applicant.Answers[page] = AskQuestion(page) ? 1 : 0;
    Progress.Answered[page] = true;
    KeepDraft();
    if (page == EmailPage && Applicant.Answers[page] != 0) {
      PromptInPopup(SubDomainTitle, Applicant.SubDomain);
      KeepDraft();
    }
  }
}
