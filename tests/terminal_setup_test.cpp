// The terminal backend's set-up and restore, in this process on a pty of
// its own: a set-up that fails part way leaves the descriptors, the modes
// and the signal handlers as they were; a second live backend is refused;
// handlers put back are only those still ours.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

#include "console/run_error.h"
#include "support/fresh_directory.h"
#include "support/pty_session.h"
#include "terminal/signals.h"
#include "terminal/terminal.h"

namespace {

namespace fs = std::filesystem;
using Step = TerminalSetup::Step;

// What this process has open, by number and what each one names.
std::map<int, std::string> OpenDescriptors() {
  std::map<int, std::string> open;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = fs::read_symlink(entry.path(), error).string();
    // The listing's own descriptor.
    if (error || (target.starts_with("/proc/") && target.ends_with("/fd"))) continue;
    open[std::stoi(entry.path().filename().string())] = target;
  }
  return open;
}

std::string Modes(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return "tcgetattr failed";
  std::string text = std::to_string(t.c_iflag) + ":" + std::to_string(t.c_oflag) + ":" + std::to_string(t.c_cflag) +
                     ":" + std::to_string(t.c_lflag);
  for (cc_t c : t.c_cc) text += ":" + std::to_string(c);
  return text;
}

std::map<int, void (*)(int)> Handlers() {
  std::map<int, void (*)(int)> handlers;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) == 0) handlers[sig] = current.sa_handler;
  }
  return handlers;
}

void Marker(int) {}
void OtherMarker(int) {}

// A pty for the backend, drained by nobody: set-up writes far less than
// the pty holds.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    ASSERT_TRUE(OpenPty(80, 25, master_, slave_));
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // The first set-up loads terminfo and the locale, which may keep
    // allocations but no descriptor; after it, the process is as it will be.
    TerminalConsole warm(Here());
    warm.Restore();
    ReadScreen();
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  TerminalSetup Here(Step failAt = Step::None) const { return {.InFd = slave_, .OutFd = slave_, .FailAt = failAt}; }

  std::string ReadScreen() {
    std::string bytes;
    char buf[4096];
    for (ssize_t n; master_ >= 0 && (n = read(master_, buf, sizeof buf)) > 0;)
      bytes.append(buf, static_cast<size_t>(n));
    return bytes;
  }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(SetupTest, FailingPartWayLeavesDescriptorsModesAndHandlersAsTheyWere) {
  struct Case {
    const char* Name;
    Step FailAt;
    int Status;  // 0: no failure
    const char* Report;
  };
  const Case cases[] = {
      {"wake-up pipe", Step::WakePipe, 161, "Runtime error 161 at 0003:0012."},
      {"raw mode refused", Step::Modes, 161, "Runtime error 161 at 0003:0012."},
      {"set-up bytes not written", Step::Screen, 160, "Runtime error 160 at 0003:0024."},
      {"no failure, then Restore", Step::None, 0, ""},
  };
  for (const Case& c : cases) {
    const auto descriptors = OpenDescriptors();
    const std::string modes = Modes(slave_);
    const auto handlers = Handlers();
    int status = 0;
    std::string report;
    try {
      TerminalConsole console(Here(c.FailAt));
      EXPECT_NE(Modes(slave_), modes) << c.Name << ": raw mode was never set";
      console.Restore();
    } catch (const ProgramStop& stop) {
      status = stop.Status;
      report = stop.Report;
    }
    EXPECT_EQ(status, c.Status) << c.Name;
    EXPECT_EQ(report, c.Report) << c.Name;
    EXPECT_EQ(OpenDescriptors(), descriptors) << c.Name;
    EXPECT_EQ(Modes(slave_), modes) << c.Name;
    EXPECT_EQ(Handlers(), handlers) << c.Name;
    // Screen bytes once sent are taken back: the alternate screen is left.
    const std::string screen = ReadScreen();
    const auto alternate = PrivateModeAfter(screen, 1049);
    EXPECT_TRUE(!alternate || !*alternate) << c.Name;
  }
  // And a backend can be set up again afterwards.
  EXPECT_NO_THROW(TerminalConsole(Here()).Restore());
}

TEST_F(SetupTest, ASecondLiveBackendIsRefusedAndTheFirstKeepsTheTerminal) {
  TerminalConsole first(Here());
  const std::string raw = Modes(slave_);
  const auto handlers = Handlers();
  const auto descriptors = OpenDescriptors();
  EXPECT_THROW(TerminalConsole second(Here()), std::logic_error);
  EXPECT_EQ(Modes(slave_), raw);
  EXPECT_EQ(Handlers(), handlers);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  first.Restore();
  EXPECT_NO_THROW(TerminalConsole(Here()).Restore());
}

TEST_F(SetupTest, OnlyHandlersStillOursArePutBack) {
  signal(SIGUSR1, Marker);
  signal(SIGUSR2, Marker);
  // Ignored by the parent (nohup, a shell without job control): left so.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  {
    TerminalConsole console(Here());
    struct sigaction current {};
    sigaction(SIGUSR1, nullptr, &current);
    EXPECT_NE(current.sa_handler, Marker);
    for (int sig : {SIGPIPE, SIGTSTP}) {
      sigaction(sig, nullptr, &current);
      EXPECT_EQ(current.sa_handler, SIG_IGN) << sig;
    }
    // Someone else takes SIGUSR2 over while the backend runs.
    signal(SIGUSR2, OtherMarker);
  }
  struct sigaction current {};
  sigaction(SIGUSR1, nullptr, &current);
  EXPECT_EQ(current.sa_handler, Marker);
  sigaction(SIGUSR2, nullptr, &current);
  EXPECT_EQ(current.sa_handler, OtherMarker);
  for (int sig : {SIGPIPE, SIGTSTP}) {
    sigaction(sig, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN) << sig;
  }
  for (int sig : {SIGUSR1, SIGUSR2, SIGPIPE, SIGTSTP}) signal(sig, SIG_DFL);
}

// After a hangup the program ends with the read fault; SIGHUP forwarded by
// the shell on the way out must not end it by the signal instead, whether
// SIGHUP came first or the end of input did.
TEST_F(SetupTest, AfterAHangupSighupStaysIgnored) {
  for (const bool signalFirst : {true, false}) {
    int status = 0;
    try {
      TerminalConsole console(Here());
      if (signalFirst) {
        raise(SIGHUP);
      } else {
        close(master_);
        master_ = -1;
      }
      console.ReadKey();
    } catch (const ProgramStop& stop) {
      status = stop.Status;
    }
    EXPECT_EQ(status, 161) << (signalFirst ? "SIGHUP" : "end of input");
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_IGN) << (signalFirst ? "SIGHUP" : "end of input");
    signal(SIGHUP, SIG_DFL);
    TerminalSignals::ClearNotes();
  }
}

// A terminfo entry whose restore bytes would not fit the handlers' buffer
// is refused at set-up, before the terminal is touched, rather than cut.
TEST_F(SetupTest, RestoreBytesThatDoNotFitAreASetupError) {
  const FreshDirectory dir("joinkit-terminfo");
  std::string rmcup;
  for (int i = 0; i < 200; ++i) rmcup += "\\E[0m";
  const std::string source = dir.Path() + "/long.src";
  FILE* f = std::fopen(source.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "joinkit-long|restore bytes too long,\n\trmcup=%s, use=xterm-256color,\n", rmcup.c_str());
  std::fclose(f);
  const std::string tic = "tic -x -o '" + dir.Path() + "' '" + source + "' 2>/dev/null";
  ASSERT_EQ(std::system(tic.c_str()), 0);
  setenv("TERMINFO", dir.Path().c_str(), 1);
  setenv("TERM", "joinkit-long", 1);

  const std::string modes = Modes(slave_);
  const auto descriptors = OpenDescriptors();
  int status = 0;
  std::string report;
  try {
    TerminalConsole console(Here());
  } catch (const ProgramStop& stop) {
    status = stop.Status;
    report = stop.Report;
  }
  unsetenv("TERMINFO");
  setenv("TERM", "xterm-256color", 1);
  EXPECT_EQ(status, 160);
  EXPECT_EQ(report, "Runtime error 160 at 0003:0011.");
  EXPECT_EQ(Modes(slave_), modes);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(ReadScreen(), "");
}

}  // namespace
