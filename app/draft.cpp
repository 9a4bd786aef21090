#include "draft.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "application_file.h"
#include "mailer_rows.h"
#include "run_lock.h"
#include "safe_write.h"
#include "console/console.h"

DraftRecord Draft;

namespace {

constexpr std::string_view kPathPrefix = "Joinkit draft of ";
constexpr std::string_view kAnsweredPrefix = "Questions answered: ";
constexpr std::string_view kMailerPrefix = "Mailer row: ";
constexpr const char* kDraftSuffix = ".draft";
constexpr const char* kLockSuffix = ".lock";
// A draft is a few kilobytes; anything much longer is no draft of ours.
constexpr size_t kMaxDraftBytes = 64 * 1024;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The draft's name without its suffix: the application's own name, made
// safe, and a hash of its absolute path (plus `next` where an earlier name
// was another's), so that applications of the same name in different
// folders keep drafts of their own.
std::string DraftStem(const std::string& application, uint64_t next) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : application) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
  std::string base = std::filesystem::path(application).filename().string().substr(0, 64);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash + next));
  return base + "-" + hex;
}

// Each folder on the way to the drafts, from the top.
std::vector<std::string> FoldersOnTheWay(const std::string& folder) {
  std::vector<std::string> folders;
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    folders.push_back(folder.substr(0, slash));
  folders.push_back(folder);
  return folders;
}

void Note(const std::string& what) {
  if (!Draft.Note.empty()) return;
  Draft.Note = what;
  if (Draft.Noted != nullptr) Draft.Noted(Draft.Note);
}

void Note(const std::string& what, int err) { Note(what + ": " + std::strerror(err)); }

// The drafts' folder, made where it is missing (each new one for the user
// alone) and opened for the run, when it may be used: no planted link on
// the way to it, and it is the user's own and nobody else can write in it,
// so nobody else reads what was typed or slips a draft in. -1 and a note
// otherwise.
int OpenFolder(const std::string& folder) {
  const std::string refused = "no draft is kept or loaded: " + folder;
  if (RefusedLinkOnTheWay(folder)) {
    Note(refused + " lies behind a link of another user's");
    return -1;
  }
  for (const auto& step : FoldersOnTheWay(folder))
    if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) {
      Note("no draft is kept: " + folder + " could not be made", errno);
      return -1;
    }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    Note("no draft is kept: " + folder + " cannot be opened", errno);
    return -1;
  }
  struct stat st {};
  const char* wrong = ::fstat(fd, &st) != 0           ? "cannot be looked at"
                      : st.st_uid != ::geteuid()     ? "belongs to another user"
                      : (st.st_mode & 022) != 0      ? "can be written by others"
                                                     : nullptr;
  if (wrong == nullptr) return fd;
  ::close(fd);
  Note(refused + " " + wrong);
  return -1;
}

void CloseFolder() {
  if (Draft.FolderFd >= 0) ::close(Draft.FolderFd);
  Draft.FolderFd = -1;
  Draft.Folder.clear();
}

// The application's lock and the draft's name beside it. A name whose lock
// names another application (the hashes of their paths met) gives way to
// the next one, so two applications never share a draft.
DraftStart TakeLock() {
  constexpr int kNames = 8;
  for (int tried = 0; tried < kNames; ++tried) {
    const std::string stem = DraftStem(Draft.Application, static_cast<uint64_t>(tried));
    const RunLockTry lock = TakeRunLock(Draft.FolderFd, stem + kLockSuffix, Draft.Application);
    switch (lock.What) {
      case RunLockTry::Outcome::Taken:
        Draft.LockFd = lock.Fd;
        Draft.Name = stem + kDraftSuffix;
        Draft.Path = Draft.Folder + "/" + Draft.Name;
        return {};
      case RunLockTry::Outcome::Held:
        CloseFolder();
        return {true, lock.Holder};
      case RunLockTry::Outcome::Another:
        continue;
      case RunLockTry::Outcome::Failed:
        Note("no draft is kept: the lock on it in " + Draft.Folder + " cannot be taken", lock.Error);
        CloseFolder();
        return {};
    }
  }
  Note("no draft is kept: the names for it in " + Draft.Folder + " are taken by other applications' drafts");
  CloseFolder();
  return {};
}

// Ending signals wait while a value taken is not kept yet; the crashes,
// which no wait can put off, are left alone.
void HoldEndings() {
  if (Draft.Holding) return;
  sigset_t all, before;
  sigfillset(&all);
  for (const int crash : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&all, crash);
  sigprocmask(SIG_BLOCK, &all, &before);
  // Only what was not held already is let go of again.
  sigemptyset(&Draft.Held);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&all, sig) == 1 && sigismember(&before, sig) == 0) sigaddset(&Draft.Held, sig);
  Draft.Holding = true;
}

void LetEndingsGo() {
  if (!Draft.Holding) return;
  Draft.Holding = false;
  sigprocmask(SIG_UNBLOCK, &Draft.Held, nullptr);
}

// A temporary file beside the draft, written whole and flushed to the disk,
// then renamed over it: the draft on disk is always a whole one, the old or
// the new. The lock keeps every other run off the temporary name; one left
// by a run killed in the middle is replaced.
int WriteDraftFile(const std::string& text) {
  const std::string temporary = "." + Draft.Name + ".new";
  const int dir = Draft.FolderFd;
  const auto create = [&] {
    return ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  };
  int fd = create();
  if (fd < 0 && errno == EEXIST && ::unlinkat(dir, temporary.c_str(), 0) == 0) fd = create();
  if (fd < 0) return errno;
  int err = WriteAll(fd, text);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::renameat(dir, temporary.c_str(), dir, Draft.Name.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlinkat(dir, temporary.c_str(), 0);
    return err;
  }
  // The rename itself lasts once the folder is on the disk too.
  ::fsync(dir);
  return 0;
}

// The draft on disk no longer holds the last values: its write bit goes, so
// that the next start tells what it offers is behind. Changing a mode takes
// no room, so this works on a full disk too.
void MarkBehind() {
  // Where even that fails the note after the run still says what was lost.
  if (::fchmodat(Draft.FolderFd, Draft.Name.c_str(), 0400, 0) != 0) return;
}

std::string AnsweredText(const RecordProgress& progress) {
  std::string text;
  for (size_t i = 1; i < progress.Answered.size(); ++i)
    if (progress.Answered[i]) text.append(text.empty() ? "" : " ").append(std::to_string(i));
  return text.empty() ? "none" : text;
}

bool ReadAnswered(std::string_view text, RecordProgress& progress) {
  if (text == "none") return true;
  for (size_t i = 0; i < text.size(); i += 2) {
    const char c = text[i];
    if (c < '1' || c > '4' || (i + 1 < text.size() && text[i + 1] != ' ')) return false;
    progress.Answered[static_cast<size_t>(c - '0')] = true;
  }
  return !text.empty();
}

bool ReadMailerRow(std::string_view text, RecordProgress& progress) {
  if (text == "none") return true;
  int row = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || row > 99) return false;
    row = row * 10 + (c - '0');
  }
  if (text.empty() || row < 1 || static_cast<size_t>(row) > MailerRowCount) return false;
  progress.MailerRow = row - 1;
  return true;
}

bool ReadTrailer(const std::string& line, std::string_view prefix, std::string_view& value) {
  if (line.compare(0, prefix.size(), prefix) != 0) return false;
  value = std::string_view(line).substr(prefix.size());
  return true;
}

// The draft's text read back, when it is a whole draft of this application.
ReadResult<SavedApplication> ReadDraft(const std::string& text) {
  const ReadFault torn{0, "it is no whole draft of this application"};
  const auto split = SplitApplicationLines(text);
  if (!split.Ok() || split.Value().size() != AppLine::Count + 3) return torn;
  const std::vector<std::string>& lines = split.Value();
  const auto record = ReadApplicationLines(lines);
  if (!record.Ok()) return torn;
  SavedApplication saved;
  saved.Record = record.Value();
  std::string_view path, answered, mailer;
  if (!ReadTrailer(lines[AppLine::Count], kPathPrefix, path) || path != Draft.Application ||
      !ReadTrailer(lines[AppLine::Count + 1], kAnsweredPrefix, answered) ||
      !ReadAnswered(answered, saved.Progress) || !ReadTrailer(lines[AppLine::Count + 2], kMailerPrefix, mailer) ||
      !ReadMailerRow(mailer, saved.Progress))
    return torn;
  return saved;
}

}  // namespace

std::string DraftFolder() {
  // Relative paths in the XDG variables are to be ignored.
  std::string state = Variable("XDG_STATE_HOME");
  if (state.empty() || state.front() != '/') {
    std::string home = Variable("HOME");
    if (home.empty() || home.front() != '/') {
      const passwd* user = ::getpwuid(::geteuid());
      home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
    }
    if (home.empty() || home.front() != '/') return "";
    state = home + "/.local/state";
  }
  while (state.size() > 1 && state.back() == '/') state.pop_back();
  return state + "/joinkit";
}

DraftStart StartDraft(bool wanted, const std::string& folder, const std::string& applicationPath,
                      void (*noted)(const std::string& note)) {
  EndDraft();
  Draft = DraftRecord{};
  Draft.Wanted = wanted;
  Draft.Noted = noted;
  // The path's links resolved, so that two ways to one file are one
  // application and take one lock.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(applicationPath, ec);
  if (!ec) Draft.Application = std::filesystem::weakly_canonical(absolute, ec).string();
  if (ec && !absolute.empty()) {
    ec.clear();
    Draft.Application = absolute.lexically_normal().string();
  }
  Draft.LastKept = DraftText();
  if (ec && wanted) Note("no draft is kept: the application's path " + applicationPath + " has no absolute form", ec.value());
  if (ec || !wanted || folder.empty()) return {};
  Draft.FolderFd = OpenFolder(folder);
  if (Draft.FolderFd < 0) return {};
  Draft.Folder = folder;
  return TakeLock();
}

void BaseDraftOnRecord() { Draft.LastKept = DraftText(); }

void EndDraft() {
  KeepDueDraft();
  LetEndingsGo();
  if (Draft.LockFd >= 0) {
    // The lock's file goes with the draft it guards.
    struct stat st {};
    const bool left = ::fstatat(Draft.FolderFd, Draft.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string stem = Draft.Name.substr(0, Draft.Name.size() - std::string_view(kDraftSuffix).size());
    LetGoOfRunLock(Draft.FolderFd, stem + kLockSuffix, Draft.LockFd, !left);
    Draft.LockFd = -1;
  }
  if (Draft.FolderFd >= 0) ::close(Draft.FolderFd);
  Draft.FolderFd = -1;
}

std::string DraftText() {
  std::string text = ApplicationFileText();
  text += std::string(kPathPrefix) + Draft.Application + "\r\n";
  text += std::string(kAnsweredPrefix) + AnsweredText(Progress) + "\r\n";
  text += std::string(kMailerPrefix) + (Progress.MailerRow < 0 ? "none" : std::to_string(Progress.MailerRow + 1)) +
          "\r\n";
  return text;
}

void KeepDraft() {
  if (Draft.Folder.empty()) {
    if (Draft.Wanted && Draft.Note.empty()) Note("no draft is kept: no home folder (HOME or XDG_STATE_HOME) was found");
    return;
  }
  std::string text = DraftText();
  if (text == (Draft.Due.empty() ? Draft.LastKept : Draft.Due)) return;
  Draft.Due = std::move(text);
  HoldEndings();
  ConsoleAfterFrame(KeepDueDraft);
}

void KeepDueDraft() {
  if (!Draft.Due.empty()) {
    if (const int err = WriteDraftFile(Draft.Due)) {
      Note("the draft could not be kept in " + Draft.Folder, err);
      MarkBehind();
    } else {
      Draft.LastKept = std::move(Draft.Due);
    }
    Draft.Due.clear();
  }
  LetEndingsGo();
}

void RemoveDraft() {
  Draft.Due.clear();
  LetEndingsGo();
  if (Draft.Path.empty()) return;
  if (::unlinkat(Draft.FolderFd, Draft.Name.c_str(), 0) != 0 && errno != ENOENT)
    Note("the draft " + Draft.Path + " could not be removed", errno);
}

ReadResult<FoundDraft> FindDraft() {
  if (Draft.Path.empty()) return ReadFault{};
  const int fd = ::openat(Draft.FolderFd, Draft.Name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadFault{};
  struct stat st {};
  std::string text;
  const bool looked = ::fstat(fd, &st) == 0;
  if (looked && st.st_uid != ::geteuid()) {
    ::close(fd);
    Note("the draft " + Draft.Path + " was not loaded: it belongs to another user");
    return ReadFault{0, "it belongs to another user"};
  }
  if (looked && S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<size_t>(st.st_size) <= kMaxDraftBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    if (::read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) text.clear();
  }
  ::close(fd);
  // One that is no whole draft of this application is none.
  const auto saved = ReadDraft(text);
  if (!saved.Ok()) return ReadFault{};
  return FoundDraft{saved.Value(), st.st_mtime, (st.st_mode & S_IWUSR) == 0};
}

void UseSavedApplication(const SavedApplication& saved) {
  Applicant = saved.Record;
  Progress = saved.Progress;
  Progress.Loaded = true;
  Draft.LastKept = DraftText();
}
