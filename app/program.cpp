#include "program.h"

#include "applicant.h"
#include "application_file.h"
#include "banner.h"
#include "draft.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/run_error.h"
#include "mailer_list.h"
#include "network_pages.h"
#include "resume_prompt.h"
#include "row_form.h"
#include "toolkit/color_prompt.h"
#include "toolkit/settings.h"
#include "app/version.h"

namespace {

void ResetApplication() {
  ReleaseApplicationFile();
  ClearApplicantRecord();
  VersionText = JoinkitVersion;
  FormBuffer.fill(0);
  ListBuffer.fill(0);
  InputBuffer.fill(0);
}

// A draft left by an earlier run of the same application is offered before
// anything else; No throws it away.
void OfferDraft(ResumeChoice choice, bool (*askToResume)(std::time_t, bool)) {
  if (choice == ResumeChoice::Never) return;
  const auto found = FindDraft();
  if (!found.Ok()) return;
  if (choice == ResumeChoice::Ask && !askToResume(found.Value().KeptAt, found.Value().Behind)) {
    RemoveDraft();
    return;
  }
  UseSavedApplication(found.Value().Saved);
}

void RunSequence(JoinkitRun& run, const ApplicationScreens& screens) {
  // Nothing is typed into an application that could not be saved.
  CheckApplicationFile(run.OutputPath);
  if (run.Edited) UseSavedApplication(*run.Edited);
  BaseDraftOnRecord();
  OfferDraft(run.Resume, screens.AskToResume);
  screens.ShowAbout();
  screens.EditPersonal();
  screens.EditBbs();
  screens.ChooseMailer();
  screens.AskQuestions();
  try {
    WriteApplicationFile(run.OutputPath);
  } catch (const ProgramStop& stop) {
    if (stop.Status != BreakStatus) run.UnsavedLines = ApplicationFileLines();
    throw;
  }
  RemoveDraft();
  screens.ShowClosing(run.OutputShownAs.empty() ? run.OutputPath : run.OutputShownAs);
}

void ShowAboutAndWait() {
  ShowAboutPage();
  WaitForEnter();
}

void ShowClosingAndWait(const std::string& fileName) {
  ShowClosingPage(fileName);
  WaitForEnter();
  ConsoleSetForeground(LightGray);
  ConsoleSetBackground(Black);
  ConsoleClear();
  ConsoleFlush();
}

}  // namespace

const ApplicationScreens FullScreens{
    .AskToResume = AskToResume,
    .ShowAbout = ShowAboutAndWait,
    .EditPersonal = EditPersonalForm,
    .EditBbs = EditBbsForm,
    .ChooseMailer = ChooseMailer,
    .AskQuestions = AskNetworkQuestions,
    .ShowClosing = ShowClosingAndWait,
};

const std::array<std::string_view, 6> ClosingWords = {
    " ",
    " Thank you for your interest in Tavix!",
    " ",
    " If you have any questions please call us at (555) 555-0142.",
    "",
    " For a custom created copy of JOINKIT for your network please contact us!",
};

void ShowClosingPage(const std::string& fileName) {
  ConsoleWrite(" Creating ");
  ConsoleWrite(fileName);
  for (int dot = 1; dot <= 9; ++dot) {
    ConsoleWrite('.');
    ConsolePause(100);
  }
  ConsoleWriteLine(" ");
  for (std::string_view line : ClosingWords) ConsoleWriteLine(line);
}

bool ClaimApplication(JoinkitRun& run) {
  run.Claimed = true;
  run.Refusal.clear();
  const DraftStart start = StartDraft(run.KeepsDraft, run.DraftFolder, run.OutputPath, run.DraftNoted);
  if (!start.Refused) return true;
  run.Claimed = false;
  run.Status = HeldStatus;
  const std::string holder = start.Holder != 0 ? "process " + std::to_string(start.Holder) : "a process not yet known";
  run.Refusal = Draft.Application + " is being filled in by another run of joinkit (" + holder +
                "); finish that one first";
  return false;
}

void RunJoinkit(ConsoleBackend& backend, JoinkitRun& run, const ApplicationScreens& screens) {
  run.Status = 0;
  run.Report.clear();
  run.UnsavedLines.clear();
  run.DraftNote.clear();
  if (!run.Claimed && !ClaimApplication(run)) return;
  ConsoleStart(backend);
  ResetToolkitSettings();
  InstallColorPrompt();
  ResetApplication();
  try {
    RunSequence(run, screens);
  } catch (const ProgramStop& stop) {
    run.Status = stop.Status;
    run.Report = stop.Report;
  }
  ReleaseApplicationFile();
  // A value taken just before a stop is kept all the same.
  EndDraft();
  run.Claimed = false;
  run.DraftNote = Draft.Note;
  ConsoleStop();
}

int RunJoinkit(ConsoleBackend& backend, std::string& report) {
  JoinkitRun run;
  RunJoinkit(backend, run);
  report = run.Report;
  return run.Status;
}
