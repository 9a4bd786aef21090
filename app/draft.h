// The draft: the record so far, kept on disk each time a value is taken
// into it, so that no ending of the program (a hangup, a kill, a crash, a
// closed window) loses what was typed; the next start offers it again. One
// run at a time has an application's draft: a lock beside it keeps others
// off while the run lives.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <ctime>
#include <string>

#include "applicant.h"
#include "read_result.h"

// The one place the drafts' folder is found: $XDG_STATE_HOME/joinkit when
// that is an absolute path, else ~/.local/state/joinkit; empty when there is
// no home folder either.
std::string DraftFolder();

// This run's draft; program start sets it all again (StartDraft).
struct DraftRecord {
  bool Wanted = false;      // this run keeps a draft
  std::string Folder;       // empty: no draft is kept
  int FolderFd = -1;        // the folder, opened and checked once for the run
  std::string Application;  // the application file's absolute path, its key
  std::string Name;         // the draft's file name in the folder
  std::string Path;         // the draft of that application
  int LockFd = -1;          // the lock on the application, held for the run
  std::string LastKept;     // what the draft on disk holds, or would for the record at start
  // The text of a value taken, kept once its frame has gone out; empty:
  // nothing is waiting. Ending signals are held meanwhile (Held).
  std::string Due;
  bool Holding = false;
  sigset_t Held{};
  std::string Note;  // the first failure to keep or load it, told after exit
  // Told each note as it comes, so that an ending by a signal can tell it too.
  void (*Noted)(const std::string& note) = nullptr;
};
extern DraftRecord Draft;

// How starting the draft went: refused when a live run of the same
// application holds its lock (Holder its process, 0 where it is not known).
struct DraftStart {
  bool Refused = false;
  pid_t Holder = 0;
};
// Starts this run's draft of the application at `applicationPath`, kept in
// `folder` when it is wanted: the folder is made (for the user alone) and
// checked once, and the application's lock taken. A folder that cannot be
// used leaves a note and no draft; the record as it stands is the base.
DraftStart StartDraft(bool wanted, const std::string& folder, const std::string& applicationPath,
                      void (*noted)(const std::string& note) = nullptr);
// The record as it stands is what the draft goes on from: a keep writes
// only what differs from it.
void BaseDraftOnRecord();
// Ends this run's draft: what is due is kept, the lock let go of (and its
// file removed where no draft is left), the folder closed.
void EndDraft();
// The draft's text for the record as it stands: the application's 36 lines,
// then the application's path, the questions answered and the mailer row.
std::string DraftText();
// A value was taken: when the record differs from the last one kept, its
// text is kept once the frame that answers the key has gone out, before the
// next wait, with the ending signals held until then so that none finds the
// draft short of it. A failure is noted once and never stops the run.
void KeepDraft();
// Keeps what is due now (the run is stopping).
void KeepDueDraft();
// Removes the draft: the application is written, or the sysop said no.
void RemoveDraft();

struct FoundDraft {
  SavedApplication Saved;
  std::time_t KeptAt = 0;
  // A keep failed after this one: what was typed later is not in it.
  bool Behind = false;
};
// The draft of this application left by an earlier run; a fault with an
// empty Why where there is none, with the reason (also noted) where the
// draft found may not be loaded.
ReadResult<FoundDraft> FindDraft();
// Fills the record from a saved application; the draft goes on from it.
void UseSavedApplication(const SavedApplication& saved);
