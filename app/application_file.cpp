#include "application_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <utility>

#include "applicant.h"
#include "console/console.h"
#include "console/run_error.h"

namespace {

// Call sites of the file's I/O checks, as shown in the run-time error line.
// The check before the first screen reports a file that cannot be made at
// the place of the create, as the write at the end would.
constexpr ErrorPlace kCreatePlace{0x0002, 0x0011};
constexpr ErrorPlace kWritePlace{0x0002, 0x0042};
constexpr ErrorPlace kClosePlace{0x0002, 0x0063};

// Symbolic links followed at most, as the kernel allows.
constexpr int kMaxLinks = 40;

const std::string kRule(47, '-');

std::string Label(std::string_view caption, const std::string& field) {
  std::string line(caption);
  line.resize(12, ' ');
  return line + " - " + field;
}

std::string Answer(std::string_view question, uint8_t flag) {
  std::string line(question);
  line.resize(55, ' ');
  return line + (flag != 0 ? "TRUE" : "FALSE");
}

[[noreturn]] void CreateFailed(int err) { RunTimeError(IoErrorFromErrno(err), kCreatePlace); }

// The directory a new entry at `path` goes into, as the kernel resolves it.
std::string DirectoryOf(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  path.resize(slash);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path.empty() ? "/" : path;
}

// Where the symbolic link at `path` points, taken from the link's directory.
bool ReadLink(const std::string& path, std::string& target) {
  std::array<char, 4096> buffer{};
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  if (n <= 0) return false;
  std::string to(buffer.data(), static_cast<size_t>(n));
  target = to.front() == '/' ? to : DirectoryOf(path) + "/" + to;
  return true;
}

// The kernel's protected-symlinks rule, kept whether or not the kernel has it
// on: in a sticky, world-writable directory (such as /tmp) a link is followed
// only when it belongs to the caller or to the directory's owner, so that
// nobody can plant a link there that sends the application over a file of
// the sysop's. Checked for every link on the way to the file.
bool RefusedLinkOnTheWay(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    struct stat dir {};
    if (link.st_uid != ::geteuid() && ::stat(DirectoryOf(path).c_str(), &dir) == 0 &&
        (dir.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH) && link.st_uid != dir.st_uid)
      return true;
    if (!ReadLink(path, path)) return false;
  }
  return false;
}

// The last name on the way, once every symbolic link is followed.
std::string FinalName(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || !ReadLink(path, path)) break;
  }
  return path;
}

// A FIFO opened by the check, held until the write so that its reader does
// not see the end of the file before the application comes.
struct KeptFile {
  int Fd = -1;
  std::string Path;
};
KeptFile Kept;

// Opening never waits: a FIFO without a reader is refused at once (ENXIO),
// a device that would wait for a line is opened all the same.
int OpenWithoutWaiting(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0666);
}

// Writes the bytes whole; a file that takes them slowly (a FIFO, a device)
// is waited for through the console, so Ctrl-Break and a hangup still stop
// the program.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      ConsoleWaitWritable(fd);
      continue;
    }
    if (n <= 0) RunTimeError(IoErrorFromErrno(n < 0 ? errno : ENOSPC), kWritePlace);
    done += static_cast<size_t>(n);
  }
}

// A FIFO whose reader has gone answers a write with SIGPIPE, which would end
// the program before the error could be reported and the application shown.
// Held back while the file is written and then taken away unseen, it leaves
// EPIPE, an ordinary write error.
class BrokenPipeHeld {
 public:
  BrokenPipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    pendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~BrokenPipeHeld() {
    if (!pendingBefore_) {
      const timespec now{};
      while (sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
      }
    }
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  BrokenPipeHeld(const BrokenPipeHeld&) = delete;
  BrokenPipeHeld& operator=(const BrokenPipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t previous_{};
  bool pendingBefore_ = false;
};

// Closes the file when a stop passes through the writer.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Fd() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenApplicationFile(const std::string& path) {
  if (Kept.Fd >= 0 && Kept.Path == path) return std::exchange(Kept, {}).Fd;
  ReleaseApplicationFile();
  const int flags = O_CREAT | O_TRUNC;
  // A link is looked at before it is followed, and the kernel's sticky bit
  // keeps anyone else from swapping it in between.
  int fd = OpenWithoutWaiting(path, flags | O_NOFOLLOW);
  if (fd < 0 && errno == ELOOP) {
    if (RefusedLinkOnTheWay(path)) CreateFailed(EACCES);
    fd = OpenWithoutWaiting(path, flags);
  }
  if (fd < 0) CreateFailed(errno);
  return fd;
}

}  // namespace

std::vector<std::string> ApplicationFileLines() {
  const ApplicantRecord& a = Applicant;
  std::vector<std::string> lines(AppLine::Count);
  lines[AppLine::Title] = "Tavix Application v" + VersionText + " (05/02/96)";
  lines[AppLine::Notice] = "Made with Joinkit, the Tavix membership application program";
  lines[AppLine::Blank] = " ";
  lines[AppLine::PersonalRule] = kRule;
  lines[AppLine::FullName] = Label("Your Name", a.FullName);
  lines[AppLine::StreetAddress] = Label("Address", a.StreetAddress);
  lines[AppLine::CityState] = Label("City, St", a.CityState);
  lines[AppLine::ZipCode] = Label("Zip Code", a.ZipCode);
  lines[AppLine::Birthday] = Label("Birthday", a.Birthday);
  lines[AppLine::VoicePhone] = Label("Voice Phone", a.VoicePhone);
  lines[AppLine::BbsRule] = kRule;
  lines[AppLine::BbsName] = Label("BBS Name", a.BbsName);
  lines[AppLine::BbsPhone1] = Label("BBS Phone  1", a.BbsPhone1);
  lines[AppLine::ModemType1] = Label("Modem Type 1", a.ModemType1);
  lines[AppLine::BbsPhone2] = Label("BBS Phone  2", a.BbsPhone2);
  lines[AppLine::ModemType2] = Label("Modem Type 2", a.ModemType2);
  lines[AppLine::BbsSoftware] = Label("Software/Ver", a.BbsSoftware);
  lines[AppLine::Mailer] = Label("Mailer", a.Mailer);
  lines[AppLine::InternetAddress] = Label("Internet", a.InternetAddress);
  lines[AppLine::FidoNode] = Label("Fidonet Node", a.FidoNode);
  lines[AppLine::BbsStartDate] = Label("Start Date", a.BbsStartDate);
  lines[AppLine::SubDomain] = Label("Sub-Domain", a.SubDomain);
  lines[AppLine::AnswersRule] = kRule;
  lines[AppLine::HubOrHostAnswer] = Answer("Are you willing to be a HUB or Host?", a.Answers[1]);
  lines[AppLine::GamesAnswer] = Answer("Would you like more information on Tavix's BRE game?", a.Answers[2]);
  lines[AppLine::EmailAnswer] = Answer("Would you like InterNet E-Mail Access for your BBS?", a.Answers[3]);
  lines[AppLine::ModeratorAnswer] = Answer("Would you be willing to become a moderator of an echo?", a.Answers[4]);
  lines[AppLine::InternalRule] = kRule;
  lines[AppLine::InternalUse] = "For Internal Use Only:";
  lines[AppLine::InternalBlank] = "";
  lines[AppLine::NodeNumber] = "Node Number   : 517:  ";
  lines[AppLine::HostNumber] = "Host Number   : 517:  ";
  lines[AppLine::EmailDomain] = "E-Mail Domain :       ";
  lines[AppLine::DateProcessed] = "Date Processed:       ";
  lines[AppLine::ClosingBlank] = "";
  lines[AppLine::Instructions] = "Please include this text file in a message to your nearest coordinator";
  return lines;
}

std::string ApplicationFileText() {
  std::string text;
  for (const auto& line : ApplicationFileLines()) text += line + "\r\n";
  return text;
}

void CheckApplicationFile(const std::string& path) {
  ReleaseApplicationFile();
  if (RefusedLinkOnTheWay(path)) CreateFailed(EACCES);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    // Replacing needs only the file itself to be writable.
    if (S_ISDIR(st.st_mode)) CreateFailed(EISDIR);
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) CreateFailed(errno);
    if (S_ISSOCK(st.st_mode)) CreateFailed(ENXIO);
    if (S_ISFIFO(st.st_mode)) {
      const int fd = OpenWithoutWaiting(path, 0);
      if (fd < 0) CreateFailed(errno);
      Kept = {fd, path};
    }
    return;
  }
  if (errno != ENOENT) CreateFailed(errno);
  // Nothing there yet (or a link to nothing): its directory must take a new
  // file, and a name ending in a slash can only be a directory.
  const std::string name = FinalName(path);
  if (name.back() == '/') CreateFailed(EISDIR);
  const std::string dir = DirectoryOf(name);
  struct stat d {};
  if (::stat(dir.c_str(), &d) != 0) CreateFailed(errno);
  if (!S_ISDIR(d.st_mode)) CreateFailed(ENOTDIR);
  // A directory removed while it is current takes no new entries.
  if (d.st_nlink == 0) CreateFailed(ENOENT);
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) CreateFailed(errno);
}

void WriteApplicationFile(const std::string& path) {
  ConsoleClear();
  const BrokenPipeHeld pipeHeld;
  OpenFile file(OpenApplicationFile(path));
  struct stat st {};
  // A regular file never makes a write wait; only slow files stay non-blocking.
  if (::fstat(file.Fd(), &st) == 0 && S_ISREG(st.st_mode))
    ::fcntl(file.Fd(), F_SETFL, ::fcntl(file.Fd(), F_GETFL) & ~O_NONBLOCK);
  // Each line goes out as it is made, so a failure leaves what came before it.
  for (const auto& line : ApplicationFileLines()) WriteAll(file.Fd(), line + "\r\n");
  if (::close(file.Release()) != 0) RunTimeError(IoErrorFromErrno(errno), kClosePlace);
}

void ReleaseApplicationFile() {
  if (Kept.Fd >= 0) ::close(Kept.Fd);
  Kept = {};
}
