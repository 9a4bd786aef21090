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
#include "safe_write.h"

DraftRecord Draft;

namespace {

constexpr std::string_view kPathPrefix = "Joinkit draft of ";
constexpr std::string_view kAnsweredPrefix = "Questions answered: ";
constexpr std::string_view kMailerPrefix = "Mailer row: ";
// A draft is a few kilobytes; anything much longer is no draft of ours.
constexpr size_t kMaxDraftBytes = 64 * 1024;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The draft's name: the application's own name, made safe, and a hash of
// its absolute path, so that applications of the same name in different
// folders keep drafts of their own.
std::string DraftName(const std::string& application) {
  uint64_t hash = 14695981039346656037ULL;
  for (const char c : application) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ULL;
  std::string base = std::filesystem::path(application).filename().string().substr(0, 64);
  for (char& c : base)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return base + "-" + hex + ".draft";
}

// Each folder on the way to the drafts, from the top.
std::vector<std::string> FoldersOnTheWay(const std::string& folder) {
  std::vector<std::string> folders;
  for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
    folders.push_back(folder.substr(0, slash));
  folders.push_back(folder);
  return folders;
}

// The drafts' folder may be used: no planted link on the way to it, and it
// is the user's own, so nobody else reads what was typed. 0 or the errno.
int CheckFolder(const std::string& folder) {
  for (const auto& step : FoldersOnTheWay(folder))
    if (RefusedLinkOnTheWay(step)) return EACCES;
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  return st.st_uid == ::geteuid() ? 0 : EACCES;
}

// Makes what is missing of the folder, each new one for the user alone.
int MakeFolder(const std::string& folder) {
  for (const auto& step : FoldersOnTheWay(folder))
    if (::mkdir(step.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  return CheckFolder(folder);
}

void Note(const std::string& what, int err) {
  if (Draft.Note.empty()) Draft.Note = what + ": " + std::strerror(err);
}

// A temporary file beside the draft, written whole and flushed to the disk,
// then renamed over it: the draft on disk is always a whole one, the old or
// the new. The temporary file is made new (never through a link), and the
// rename replaces whatever stands at the draft's name instead of following it.
int WriteDraftFile(const std::string& text) {
  if (const int err = MakeFolder(Draft.Folder)) return err;
  std::string temporary = Draft.Folder + "/." + DraftName(Draft.Application) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = WriteAll(fd, text);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temporary.c_str(), Draft.Path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temporary.c_str());
    return err;
  }
  // The rename itself lasts once the folder is on the disk too.
  const int folder = ::open(Draft.Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return 0;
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

void StartDraft(bool wanted, const std::string& folder, const std::string& applicationPath) {
  Draft = DraftRecord{};
  Draft.Wanted = wanted;
  Draft.Folder = wanted ? folder : "";
  std::error_code ec;
  Draft.Application = std::filesystem::absolute(applicationPath, ec).lexically_normal().string();
  if (ec && wanted) Note("no draft is kept: the application's path " + applicationPath + " has no absolute form", ec.value());
  if (ec) Draft.Folder.clear();
  if (!Draft.Folder.empty()) Draft.Path = Draft.Folder + "/" + DraftName(Draft.Application);
  Draft.LastKept = DraftText();
}

std::string DraftText() {
  std::string text = ApplicationFileText();
  text += std::string(kPathPrefix) + Draft.Application + "\r\n";
  text.append(kAnsweredPrefix).append(AnsweredText(Progress)).append("\r\n");
  text += std::string(kMailerPrefix) + (Progress.MailerRow < 0 ? "none" : std::to_string(Progress.MailerRow + 1)) +
          "\r\n";
  return text;
}

void KeepDraft() {
  if (Draft.Folder.empty()) {
    if (Draft.Wanted && Draft.Note.empty()) Draft.Note = "no draft is kept: no home folder (HOME or XDG_STATE_HOME) was found";
    return;
  }
  std::string text = DraftText();
  if (text == Draft.LastKept) return;
  if (const int err = WriteDraftFile(text)) {
    Note("the draft could not be kept in " + Draft.Folder, err);
    return;
  }
  Draft.LastKept = std::move(text);
}

void RemoveDraft() {
  if (Draft.Path.empty()) return;
  if (::unlink(Draft.Path.c_str()) != 0 && errno != ENOENT) Note("the draft " + Draft.Path + " could not be removed", errno);
}

std::optional<FoundDraft> FindDraft() {
  if (Draft.Path.empty() || CheckFolder(Draft.Folder) != 0) return std::nullopt;
  const int fd = ::open(Draft.Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<size_t>(st.st_size) <= kMaxDraftBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    if (::read(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) text.clear();
  }
  ::close(fd);
  const auto saved = ReadDraft(text);
  if (!saved.Ok()) return std::nullopt;
  return FoundDraft{saved.Value(), st.st_mtime};
}

void UseSavedApplication(const SavedApplication& saved) {
  Applicant = saved.Record;
  Progress = saved.Progress;
  Progress.Loaded = true;
  Draft.LastKept = DraftText();
}
