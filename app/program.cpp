#include "program.h"

#include "applicant.h"
#include "application_file.h"
#include "banner.h"
#include "console/backend.h"
#include "console/console.h"
#include "console/run_error.h"
#include "mailer_list.h"
#include "network_pages.h"
#include "row_form.h"
#include "toolkit/color_prompt.h"
#include "toolkit/settings.h"

namespace {

void ResetApplication() {
  ClearApplicantRecord();
  VersionText = "1.30";
  FormBuffer.fill(0);
  ListBuffer.fill(0);
  InputBuffer.fill(0);
}

void RunSequence() {
  ShowAboutPage();
  WaitForEnter();
  EditPersonalForm();
  EditBbsForm();
  ChooseMailer();
  AskNetworkQuestions();
  WriteApplicationFile();
  ShowClosingPage();
  WaitForEnter();
  ConsoleSetForeground(7);
  ConsoleSetBackground(0);
  ConsoleClear();
  ConsoleFlush();
}

}  // namespace

void ShowClosingPage() {
  ConsoleWrite(" Creating TAVIX.APP");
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

int RunJoinkit(ConsoleBackend& backend, std::string& report) {
  report.clear();
  ConsoleStart(backend);
  ResetToolkitSettings();
  InstallColorPrompt();
  ResetApplication();
  int status = 0;
  try {
    RunSequence();
  } catch (const ProgramStop& stop) {
    status = stop.Status;
    report = stop.Report;
  }
  ConsoleStop();
  return status;
}
