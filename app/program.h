// The program's run from start to exit, as one call that tests can repeat.
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "applicant.h"
#include "application_file.h"

class ConsoleBackend;

// What to do with a draft an earlier run left: ask, load it, or start
// without it.
enum class ResumeChoice { Ask, Always, Never };

// The exit status of a run refused because another run is filling in the
// same application: DOS's sharing violation.
constexpr int HeldStatus = 32;

// What one run is given and what it leaves for the caller.
struct JoinkitRun {
  std::string OutputPath = ApplicationFileName;  // where the application goes
  // The name as the closing page shows it, in code page 437; empty: the path.
  std::string OutputShownAs;
  // A draft is kept (in DraftFolder, found by DraftFolder() in app/draft.h)
  // only when asked for, so that a test's runs leave none behind.
  bool KeepsDraft = false;
  std::string DraftFolder;
  ResumeChoice Resume = ResumeChoice::Ask;
  // The application read back for --edit, which the run starts from.
  std::optional<SavedApplication> Edited;
  // Told each draft note as it comes (see DraftRecord::Noted).
  void (*DraftNoted)(const std::string& note) = nullptr;
  // ClaimApplication was called for this run; RunJoinkit clears it.
  bool Claimed = false;
  // Why the run was refused before it began (another run holds the
  // application); empty otherwise.
  std::string Refusal;
  int Status = 0;                                // the exit status
  std::string Report;                            // the run-time error line, if any
  // The application's lines when it was complete but could not be written
  // at the end, so that the sysop can still keep it; empty otherwise.
  std::vector<std::string> UnsavedLines;
  // Why the draft could not be kept, once, for after the run; empty otherwise.
  std::string DraftNote;
};

// The ways one run asks for the application, in the order they come, each
// filling the record in place: the full screen's, or the line mode's.
struct ApplicationScreens {
  bool (*AskToResume)(std::time_t keptAt, bool behind);
  void (*ShowAbout)();
  void (*EditPersonal)();
  void (*EditBbs)();
  void (*ChooseMailer)();
  void (*AskQuestions)();
  void (*ShowClosing)(const std::string& fileName);  // after the file is written
};
extern const ApplicationScreens FullScreens;

// The closing page's lines after the one naming the file.
extern const std::array<std::string_view, 6> ClosingWords;
// The closing page, naming the file that was written.
void ShowClosingPage(const std::string& fileName = ApplicationFileName);
// Claims the run's application before anything is shown: its draft's folder
// made and checked, and the lock that keeps a second run off the same
// application taken. False, with Status and Refusal set, when a live run
// holds it. RunJoinkit claims it itself where this was not called first.
bool ClaimApplication(JoinkitRun& run);
// Resets every global record and runs the screens in order on the backend.
void RunJoinkit(ConsoleBackend& backend, JoinkitRun& run, const ApplicationScreens& screens = FullScreens);
// A run that writes TAVIX.APP here; returns the exit status, and `report`
// receives the run-time error line, if any.
int RunJoinkit(ConsoleBackend& backend, std::string& report);
