// The draft: the record so far, kept on disk each time a value is taken
// into it, so that no ending of the program (a hangup, a kill, a crash, a
// closed window) loses what was typed; the next start offers it again.
#pragma once

#include <ctime>
#include <optional>
#include <string>

#include "applicant.h"

// The one place the drafts' folder is found: $XDG_STATE_HOME/joinkit when
// that is an absolute path, else ~/.local/state/joinkit; empty when there is
// no home folder either.
std::string DraftFolder();

// This run's draft; program start sets it all again (StartDraft).
struct DraftRecord {
  bool Wanted = false;      // this run keeps a draft
  std::string Folder;       // empty: no draft is kept
  std::string Application;  // the application file's absolute path, its key
  std::string Path;         // the draft of that application
  std::string LastKept;     // what the draft on disk holds, or would for the record at start
  std::string Note;         // the first failure to keep it, told after exit
};
extern DraftRecord Draft;

// Starts this run's draft of the application at `applicationPath`, kept in
// `folder` when it is wanted (a folder that could not be found is told
// after exit), taking the record as it stands as the base.
void StartDraft(bool wanted, const std::string& folder, const std::string& applicationPath);
// The draft's text for the record as it stands: the application's 36 lines,
// then the application's path, the questions answered and the mailer row.
std::string DraftText();
// Writes the draft atomically when the record differs from the last one
// kept. A failure is noted once and never stops the run.
void KeepDraft();
// Removes the draft: the application is written, or the sysop said no.
void RemoveDraft();

struct FoundDraft {
  SavedApplication Saved;
  std::time_t KeptAt = 0;
};
// The draft of this application left by an earlier run, when there is one
// that can be read.
std::optional<FoundDraft> FindDraft();
// Fills the record from a saved application; the draft goes on from it.
void UseSavedApplication(const SavedApplication& saved);
