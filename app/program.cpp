/*
 * Drives one run on a given console backend: it resets the global state, takes the user through
 * the screens in a fixed order, writes the application and shows the closing page. A ProgramStop
 * thrown inside the sequence ends it early and becomes the status and report in JoinkitRun, after
 * which the same cleanup runs as for a finished one.
 */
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

// Drafts stay switched off here; RunSequence turns them on with the run's own folder and path.
void ResetApplication() {
  ReleaseApplicationFile();
  ClearApplicantRecord();
  StartDraft(false, "", ApplicationFileName);
  VersionText = JoinkitVersion;
  FormBuffer.fill(0);
  ListBuffer.fill(0);
  InputBuffer.fill(0);
}

// A draft left by an earlier run of the same application is offered before
// anything else; No throws it away.
void OfferDraft(ResumeChoice choice) {
  // Never leaves an existing draft where it is, whereas answering No to the question removes it.
  // Always loads it without asking.
  if (choice == ResumeChoice::Never) return;
  const auto found = FindDraft();
  if (!found) return;
  if (choice == ResumeChoice::Ask && !AskToResume(found->KeptAt)) {
    RemoveDraft();
    return;
  }
  UseSavedApplication(found->Saved);
}

void RunSequence(JoinkitRun& run) {
  // Nothing is typed into an application that could not be saved.
  CheckApplicationFile(run.OutputPath);
  // The --edit application goes in first, so a draft taken up by OfferDraft is applied after it.
  if (run.Edited) UseSavedApplication(*run.Edited);
  StartDraft(run.KeepsDraft, run.DraftFolder, run.OutputPath);
  OfferDraft(run.Resume);
  ShowAboutPage();
  WaitForEnter();
  EditPersonalForm();
  EditBbsForm();
  ChooseMailer();
  AskNetworkQuestions();
  try {
    WriteApplicationFile(run.OutputPath);
  } catch (const ProgramStop& stop) {
    // A break leaves UnsavedLines empty; any other stop hands over the finished lines. Either way
    // the stop goes on to RunJoinkit, which records it.
    if (stop.Status != BreakStatus) run.UnsavedLines = ApplicationFileLines();
    throw;
  }
  // Reached only when the write did not throw, so a failed write leaves the draft for the next
  // start.
  RemoveDraft();
  ShowClosingPage(run.OutputShownAs.empty() ? run.OutputPath : run.OutputShownAs);
  WaitForEnter();
  ConsoleSetForeground(7);
  ConsoleSetBackground(0);
  ConsoleClear();
  ConsoleFlush();
}

}  // namespace

void ShowClosingPage(const std::string& fileName) {
  ConsoleWrite(" Creating ");
  ConsoleWrite(fileName);
  for (int dot = 1; dot <= 9; ++dot) {
    ConsoleWrite('.');
    ConsolePause(100);
  }
  ConsoleWriteLine(" ");
  ConsoleWriteLine(" ");
  ConsoleWriteLine(" Thank you for your interest in Tavix!");
  ConsoleWriteLine(" ");
  ConsoleWriteLine(" If you have any questions please call us at (555) 555-0142.");
  ConsoleWriteLine();
  ConsoleWriteLine(" For a custom created copy of JOINKIT for your network please contact us!");
}

void RunJoinkit(ConsoleBackend& backend, JoinkitRun& run) {
  run.Status = 0;
  run.Report.clear();
  run.UnsavedLines.clear();
  run.DraftNote.clear();
  ConsoleStart(backend);
  ResetToolkitSettings();
  InstallColorPrompt();
  ResetApplication();
  try {
    RunSequence(run);
  } catch (const ProgramStop& stop) {
    run.Status = stop.Status;
    run.Report = stop.Report;
  }
  ReleaseApplicationFile();
  // Copied after the sequence, so a note set on any screen is included.
  run.DraftNote = Draft.Note;
  ConsoleStop();
}

int RunJoinkit(ConsoleBackend& backend, std::string& report) {
  JoinkitRun run;
  RunJoinkit(backend, run);
  report = run.Report;
  return run.Status;
}
