// The built program in a pseudo-terminal when the terminal lets it down: the
// terminal hung up, its output side gone, Ctrl-C typed, and the terminal's
// modes as the program leaves them.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program must end within a second; the limit leaves room for a loaded
// machine or a sanitizer build, since this checks that it ends at all.
constexpr milliseconds kEndLimit{3000};
// Far more than a program waiting in poll() uses; a spinning one burns the
// whole limit.
constexpr double kCpuLimitSeconds = 0.5;

// The keys of a run that touches nothing: about page, Esc out of both forms
// and the mailer list, No four times, and a key on the closing page.
const std::vector<std::string> kUntouchedRun = {"\r", "\x1b", "\x1b", "\x1b", "n", "n", "n", "n", "\r"};
constexpr std::string_view kCtrlC = "\x03";

// Places where the program sits waiting for a key: the about page, the
// Personal form, the field editor on its first row.
const std::vector<std::vector<std::string>> kWaitingPoints = {{}, {"\r"}, {"\r", "\r"}};

std::string FreshDirectory() {
  std::string pattern = (fs::temp_directory_path() / "joinkit-fault-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

struct Ending {
  bool Ended = false;
  int Status = -1;  // exit status, or 128 + signal
  double CpuSeconds = 0;
};

struct ChildOptions {
  // The pty is the child's controlling terminal, so hanging it up sends
  // SIGHUP as a real terminal does; without it only the input ends.
  bool ControllingTerminal = true;
  // Standard output goes to a second pty, so the output side can be closed
  // while the keyboard still works.
  bool SeparateOutput = false;
  // Standard output is a pipe, as when the output is redirected.
  bool OutputToPipe = false;
};

// joinkit on an 80x25 pty of its own, in a fresh directory.
class PtyChild {
 public:
  // The terminal is there from here on; the program only from Start().
  explicit PtyChild(ChildOptions options = {}) : options_(options), dir_(FreshDirectory()) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    if (options.SeparateOutput && openpty(&outMaster_, &outSlave_, nullptr, nullptr, &size) != 0) return;
    if (options.OutputToPipe) {
      int out[2];
      if (pipe(out) != 0) return;
      outMaster_ = out[0];
      outSlave_ = out[1];
    }
    for (int fd : {master_, slave_, outMaster_, outSlave_})
      if (fd >= 0) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }

  ~PtyChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {master_, slave_, outMaster_, outSlave_})
      if (fd >= 0) close(fd);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  bool Start() {
    if (master_ < 0 || dir_.empty() || ((options_.SeparateOutput || options_.OutputToPipe) && outSlave_ < 0))
      return false;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      if (options_.ControllingTerminal) ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(outSlave_ >= 0 ? outSlave_ : slave_, 1);
      dup2(slave_, 2);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      execl(JOINKIT_BINARY, JOINKIT_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    // The slave stays open on this side so that its modes can be read after
    // the child is gone.
    if (outSlave_ >= 0) close(outSlave_);
    outSlave_ = -1;
    return pid_ > 0;
  }

  const std::string& Directory() const { return dir_; }
  // What came through the terminal, and through the separate output.
  const std::string& Output() const { return output_; }
  const std::string& SeparateOutput() const { return separateOutput_; }

  // Reads until the program has written something and then kept quiet for a
  // while: the screen it shows has settled.
  void Settle() {
    const auto start = Clock::now();
    auto last = start;
    bool any = false;
    while (Clock::now() - start < milliseconds(8000)) {
      const auto left = any ? milliseconds(150) - (Clock::now() - last) : milliseconds(3000) - (Clock::now() - start);
      if (left <= milliseconds(0)) break;
      if (!Drain(static_cast<int>(std::chrono::duration_cast<milliseconds>(left).count()) + 1)) break;
      any = true;
      last = Clock::now();
    }
  }

  // Types one key without waiting for an answer.
  void Send(std::string_view bytes) {
    if (master_ < 0) return;
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Types one key and waits only for the first bytes of the answer.
  void Press(std::string_view bytes) {
    Send(bytes);
    const auto start = Clock::now();
    while (Clock::now() - start < milliseconds(3000) && !Drain(10)) {
    }
  }

  // Types one key and waits for the screen to settle.
  void Type(std::string_view bytes) {
    Send(bytes);
    Settle();
  }

  // Types keys one by one until the program ends or the keys run out.
  void TypeWhileRunning(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      if (!Running()) return;
      Type(key);
    }
  }

  void CloseTerminal() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void CloseOutput() {
    if (outMaster_ >= 0) close(outMaster_);
    outMaster_ = -1;
  }

  bool Running() {
    if (!ended_) Poll();
    return !ended_;
  }

  // Waits up to `limit` for the child to end, reading its output meanwhile;
  // kills it when it does not.
  Ending WaitForEnd(milliseconds limit) {
    const auto start = Clock::now();
    while (!ended_ && Clock::now() - start < limit) {
      Poll();
      if (!ended_ && !Drain(5)) std::this_thread::sleep_for(milliseconds(2));
    }
    if (!ended_) {
      // Killed, it still reports what CPU it burnt while it hung.
      kill(pid_, SIGKILL);
      rusage usage{};
      wait4(pid_, nullptr, 0, &usage);
      ended_ = true;
      ending_.CpuSeconds = CpuSeconds(usage);
      return ending_;
    }
    Drain(0);
    return ending_;
  }

  // `stty -g` of the terminal, read through the slave this side keeps.
  std::string SttyState() const {
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(slave_, 0);
      dup2(out[1], 1);
      close(out[0]);
      execlp("stty", "stty", "-g", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    waitpid(pid, nullptr, 0);
    return text;
  }

 private:
  void Poll() {
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return;
    ended_ = true;
    ending_.Ended = true;
    ending_.Status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ending_.CpuSeconds = CpuSeconds(usage);
  }

  static double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }

  // Reads what arrives within timeoutMs on either side; false when nothing did.
  bool Drain(int timeoutMs) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {outMaster_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return false;
    bool any = false;
    char buf[8192];
    for (const pollfd& fd : fds) {
      if (fd.fd < 0 || !(fd.revents & POLLIN)) continue;
      const ssize_t n = read(fd.fd, buf, sizeof buf);
      if (n > 0) {
        (fd.fd == master_ ? output_ : separateOutput_).append(buf, static_cast<size_t>(n));
        any = true;
      }
    }
    return any;
  }

  ChildOptions options_;
  std::string dir_;
  int master_ = -1, slave_ = -1, outMaster_ = -1, outSlave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  Ending ending_;
  std::string output_;
  std::string separateOutput_;
};

std::string Show(const std::vector<std::string>& keys) {
  std::string text;
  for (const auto& k : keys) {
    for (char c : k) text += c == '\r' ? "Enter" : c == '\x1b' ? "Esc" : std::string(1, c);
    text += ' ';
  }
  return text.empty() ? "(no key)" : text;
}

void ExpectEnded(const Ending& e, int status, const std::string& where) {
  EXPECT_TRUE(e.Ended) << where << ": still running after " << kEndLimit.count() << " ms";
  EXPECT_EQ(e.Status, status) << where;
  EXPECT_LT(e.CpuSeconds, kCpuLimitSeconds) << where << ": used the CPU while it waited or ended";
}

// Hangs the terminal up while the program waits at each point in turn.
void ExpectHangupGives161(ChildOptions options) {
  for (const auto& keys : kWaitingPoints) {
    PtyChild child(options);
    ASSERT_TRUE(child.Start());
    child.Settle();
    child.TypeWhileRunning(keys);
    ASSERT_TRUE(child.Running()) << "after " << Show(keys);
    child.CloseTerminal();
    ExpectEnded(child.WaitForEnd(kEndLimit), 161, "hung up after " + Show(keys));
  }
}

// Without a controlling terminal no SIGHUP comes: only the input ends.
TEST(TerminalHangup, InputThatEndsGives161AtEveryWaitingPoint) {
  ExpectHangupGives161({.ControllingTerminal = false});
}

// On the program's controlling terminal SIGHUP comes with the end of input,
// as when an SSH connection drops.
TEST(TerminalHangup, HangupOfTheControllingTerminalGives161) { ExpectHangupGives161({}); }

TEST(TerminalOutput, OutputClosedBeforeTheStartGives160) {
  PtyChild child({.SeparateOutput = true});
  child.CloseOutput();
  ASSERT_TRUE(child.Start());
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output closed before the start");
}

TEST(TerminalOutput, OutputClosedWhileWaitingGives160AtTheNextDraw) {
  PtyChild child({.SeparateOutput = true});
  ASSERT_TRUE(child.Start());
  child.Settle();
  ASSERT_TRUE(child.Running());
  child.CloseOutput();
  child.Send("\r");
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output closed at the about page");
}

TEST(TerminalOutput, OutputClosedDuringTheClosingDotsGives160) {
  PtyChild child({.SeparateOutput = true});
  ASSERT_TRUE(child.Start());
  child.Settle();
  child.TypeWhileRunning({kUntouchedRun.begin(), kUntouchedRun.end() - 2});
  ASSERT_TRUE(child.Running());
  // The last answer starts the closing page, whose dots take 900 ms to draw.
  child.Press(kUntouchedRun[kUntouchedRun.size() - 2]);
  child.CloseOutput();
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output closed on the closing page");
  EXPECT_TRUE(fs::exists(child.Directory() + "/TAVIX.APP"));
}

TEST(TerminalOutput, OutputThatIsNotATerminalGives160BeforeTouchingTheTerminal) {
  PtyChild child({.OutputToPipe = true});
  const std::string before = child.SttyState();
  ASSERT_TRUE(child.Start());
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output to a pipe");
  EXPECT_EQ(child.SeparateOutput(), "Runtime error 160 at 0001:0004.\n");
  EXPECT_EQ(child.SttyState(), before);
}

// Ctrl-C is a key (the terminal is raw): at a key read or while the closing
// page draws, the program stops with 255 and says ^C once the terminal is back.
TEST(TerminalBreak, CtrlCStopsTheProgramWith255) {
  struct Case {
    const char* Where;
    std::vector<std::string> Keys;
    bool WhileDrawing;  // Ctrl-C follows the last key at once
    bool FileWritten;
  };
  const std::vector<std::string> toClosingPage(kUntouchedRun.begin(), kUntouchedRun.end() - 1);
  const Case cases[] = {
      {"about page", kWaitingPoints[0], false, false},
      {"Personal form", kWaitingPoints[1], false, false},
      {"field editor", kWaitingPoints[2], false, false},
      {"closing page dots", toClosingPage, true, true},
  };
  for (const Case& c : cases) {
    PtyChild child;
    ASSERT_TRUE(child.Start());
    child.Settle();
    if (c.WhileDrawing) {
      child.TypeWhileRunning({c.Keys.begin(), c.Keys.end() - 1});
      child.Press(c.Keys.back());
    } else {
      child.TypeWhileRunning(c.Keys);
    }
    ASSERT_TRUE(child.Running()) << c.Where;
    child.Send(kCtrlC);
    ExpectEnded(child.WaitForEnd(kEndLimit), 255, std::string("Ctrl-C at the ") + c.Where);
    EXPECT_NE(child.Output().find("^C"), std::string::npos) << c.Where;
    EXPECT_EQ(fs::exists(child.Directory() + "/TAVIX.APP"), c.FileWritten) << c.Where;
  }
}

// The terminal's modes (`stty -g`) are the same after the program as before
// it, however it ended.
TEST(TerminalModes, SttyIsTheSameAfterEveryKindOfEnd) {
  struct Case {
    const char* Name;
    std::vector<std::string> Keys;
    bool FileIsADirectory;  // TAVIX.APP cannot be created: an I/O error
    int Status;
  };
  const Case cases[] = {
      {"normal run", kUntouchedRun, false, 0},
      {"Ctrl-C in the field editor", {"\r", "\r", "a", std::string(kCtrlC)}, false, 255},
      {"error creating TAVIX.APP", kUntouchedRun, true, 5},
  };
  for (const Case& c : cases) {
    PtyChild child;
    if (c.FileIsADirectory) {
      ASSERT_TRUE(fs::create_directory(child.Directory() + "/TAVIX.APP"));
    }
    const std::string before = child.SttyState();
    ASSERT_NE(before.find(':'), std::string::npos) << "stty -g gave: " << before;
    ASSERT_TRUE(child.Start());
    child.Settle();
    child.TypeWhileRunning(c.Keys);
    ExpectEnded(child.WaitForEnd(kEndLimit), c.Status, c.Name);
    EXPECT_EQ(child.SttyState(), before) << c.Name;
  }
}

}  // namespace
