// The built program in a pseudo-terminal when the terminal lets it down: the
// terminal hung up, its output side gone, Ctrl-C typed, and the terminal's
// modes as the program leaves them.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/observed_terminals.h"
#include "support/pty_program.h"

namespace {

namespace fs = std::filesystem;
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

struct Ending {
  bool Ended = false;
  int Status = -1;  // exit status, or 128 + signal
  double CpuSeconds = 0;
};

// Only the first bytes of the answer.
constexpr Settle kFirstBytes{.FirstByteCapMs = 3000, .QuietMs = 0, .TotalCapMs = 3000};

// joinkit on an 80x25 pty of its own, in a fresh directory. The slave stays
// open on this side so that its modes can be read after the child is gone,
// and the CPU the ending reports is counted from the last key.
class PtyChild : public PtyProgram {
 public:
  explicit PtyChild(PtyOptions options = {}) : PtyProgram(Kept(options), "joinkit-fault") {}

  // Types one key without waiting for an answer.
  void Send(std::string_view bytes) {
    MarkCpu();
    ASSERT_TRUE(Pty().Send(bytes));
  }
  // Types one key and waits only for the first bytes of the answer.
  void Press(std::string_view bytes) {
    MarkCpu();
    Pty().Type(bytes, kFirstBytes);
  }
  // Types keys one by one, each once the screen has settled, until the
  // program ends or the keys run out.
  void TypeWhileRunning(const std::vector<std::string>& keys) {
    for (const auto& key : keys) {
      if (!Running()) return;
      MarkCpu();
      Type(key);
    }
  }
  // The CPU the ending reports is counted from here: from the last key
  // unless the test says otherwise. Drawing the screens before costs what
  // it costs (a sanitizer build pays a lot); waiting and ending must not.
  void MarkCpu() { cpuMark_ = Pty().CpuSeconds(); }

  // Waits up to `limit` for the child to end, reading its output meanwhile;
  // kills it when it does not.
  Ending WaitForEnd(milliseconds limit) {
    const int status = Pty().Finish(static_cast<int>(limit.count()));
    return {.Ended = !Pty().Killed(),
            .Status = Pty().Killed() ? -1 : status,
            .CpuSeconds = Pty().CpuSeconds() - cpuMark_};
  }

 private:
  static PtyOptions Kept(PtyOptions options) {
    options.KeepTerminal = true;
    return options;
  }

  double cpuMark_ = 0;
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
void ExpectHangupGives161(PtyOptions options) {
  for (const auto& keys : kWaitingPoints) {
    PtyChild child(options);
    ASSERT_TRUE(child.Start());
    child.Settle();
    child.TypeWhileRunning(keys);
    ASSERT_TRUE(child.Running()) << "after " << Show(keys);
    child.Pty().HangUp();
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

// Leaves the program blocked writing to a terminal that takes nothing:
// nobody reads it, and each resize asks for a whole new frame.
bool BlockInWrite(PtyChild& child) {
  PtySession& pty = child.Pty();
  pty.HoldOutput(true);
  const auto start = Clock::now();
  for (int i = 0; Clock::now() - start < milliseconds(10000); ++i) {
    if (pty.BlockedWriting()) {
      // Still there a moment later: not just a write on its way through.
      std::this_thread::sleep_for(milliseconds(100));
      if (pty.BlockedWriting()) return true;
    }
    pty.Resize(i % 2 ? 80 : 81, 25);
    // Longer than the quiet spell after which a resize is redrawn, so that
    // every resize brings a whole frame, however the load spaces them.
    std::this_thread::sleep_for(milliseconds(70));
  }
  return false;
}

// With the terminal still full, the program can only show that the signal
// took it out of the write: it goes on to put the terminal back (a bounded
// wait) instead of staying in the write a restarted call would be.
bool LeavesTheWrite(PtyChild& child) {
  const auto start = Clock::now();
  while (Clock::now() - start < milliseconds(2000)) {
    if (!child.Pty().BlockedWriting()) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return false;
}

// TAVIX.APP as a FIFO that is already full and whose reader never reads:
// writing the application waits for room for good.
class StuckFifo {
 public:
  explicit StuckFifo(const std::string& dir) : path_(dir + "/TAVIX.APP") {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string junk(4096, 'x');
    while (writer_ >= 0 && write(writer_, junk.data(), junk.size()) > 0) {
    }
  }
  ~StuckFifo() {
    for (int fd : {reader_, writer_})
      if (fd >= 0) close(fd);
  }
  StuckFifo(const StuckFifo&) = delete;
  StuckFifo& operator=(const StuckFifo&) = delete;
  bool Ready() const { return reader_ >= 0 && writer_ >= 0; }

 private:
  std::string path_;
  int reader_ = -1;
  int writer_ = -1;
};

// Runs the program up to writing the application into a StuckFifo and
// leaves it waiting there, the file open.
bool WaitOnTheFile(PtyChild& child) {
  child.TypeWhileRunning({kUntouchedRun.begin(), kUntouchedRun.end() - 1});
  const std::string fd = "/proc/" + std::to_string(child.Pty().Pid()) + "/fd";
  const auto start = Clock::now();
  while (child.Running() && Clock::now() - start < milliseconds(4000)) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fd, error))
      if (fs::read_symlink(entry.path(), error).filename() == "TAVIX.APP") return true;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return false;
}

// A hangup ends the program with the read fault wherever it catches it:
// waiting for a key, blocked writing to the terminal, pausing between the
// closing page's dots; whether the terminal hangs up, the shell forwards
// SIGHUP, or both (the shell's SIGHUP then comes on the way out).
TEST(TerminalHangup, EveryBlockingPointGives161) {
  enum class Where { KeyRead, Write, Pause, SlowFile };
  enum class How { HangUp, Sighup, HangUpThenSighups };
  struct Row {
    const char* Name;
    Where At;
    How Cause;
    // Without it the program sees the end of input before any SIGHUP.
    bool ControllingTerminal = true;
  };
  const Row rows[] = {
      {"key read, SIGHUP", Where::KeyRead, How::Sighup},
      {"key read, hangup and the shell's SIGHUPs", Where::KeyRead, How::HangUpThenSighups},
      {"key read, input ended and the shell's SIGHUPs", Where::KeyRead, How::HangUpThenSighups, false},
      {"blocked write, hangup", Where::Write, How::HangUp},
      {"blocked write, SIGHUP", Where::Write, How::Sighup},
      {"blocked write, hangup and the shell's SIGHUPs", Where::Write, How::HangUpThenSighups},
      {"closing page dots, hangup", Where::Pause, How::HangUp},
      {"closing page dots, SIGHUP", Where::Pause, How::Sighup},
      {"waiting for a FIFO to take the file, hangup", Where::SlowFile, How::HangUp},
      {"waiting for a FIFO to take the file, SIGHUP", Where::SlowFile, How::Sighup},
  };
  for (const Row& row : rows) {
    PtyChild child({.ControllingTerminal = row.ControllingTerminal});
    std::optional<StuckFifo> fifo;
    if (row.At == Where::SlowFile) {
      ASSERT_TRUE(fifo.emplace(child.Directory()).Ready()) << row.Name;
    }
    ASSERT_TRUE(child.Start());
    child.Settle();
    if (row.At == Where::Write) {
      ASSERT_TRUE(BlockInWrite(child)) << row.Name << ": never blocked writing";
    }
    if (row.At == Where::SlowFile) {
      ASSERT_TRUE(WaitOnTheFile(child)) << row.Name << ": never waited on the file";
    }
    if (row.At == Where::Pause) {
      child.TypeWhileRunning({kUntouchedRun.begin(), kUntouchedRun.end() - 2});
      // The last answer starts the closing page, whose dots take 900 ms.
      child.Press(kUntouchedRun[kUntouchedRun.size() - 2]);
    }
    ASSERT_TRUE(child.Running()) << row.Name;
    // Filling the terminal costs frames; only what follows must not spin.
    child.MarkCpu();
    if (row.Cause != How::Sighup) child.Pty().HangUp();
    if (row.Cause != How::HangUp) child.Pty().Signal(SIGHUP);
    if (row.At == Where::Write && row.Cause == How::Sighup) {
      EXPECT_TRUE(LeavesTheWrite(child)) << row.Name << ": SIGHUP did not interrupt the write";
    }
    // The shell's SIGHUPs keep coming until the program is gone.
    const auto start = Clock::now();
    while (row.Cause == How::HangUpThenSighups && child.Running() && Clock::now() - start < kEndLimit) {
      child.Pty().Signal(SIGHUP);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ExpectEnded(child.WaitForEnd(kEndLimit), 161, row.Name);
    if (row.At == Where::Pause) {
      EXPECT_TRUE(fs::exists(child.Directory() + "/TAVIX.APP")) << row.Name;
    }
  }
}

// Too few descriptors for the wake-up pipe: too many open files, before the
// terminal is touched.
TEST(TerminalStart, TooFewDescriptorsGive4) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks of memory need a pipe, so they fail first.
  GTEST_SKIP() << "needs descriptors that the sanitizers take";
#endif
  PtyChild child({.Limits = {{RLIMIT_NOFILE, 4}}});
  const std::string before = child.Pty().SttyState();
  ASSERT_TRUE(child.Start());
  ExpectEnded(child.WaitForEnd(kEndLimit), 4, "nofile=4");
  EXPECT_NE(child.Pty().Output().find("Runtime error 004 at 0003:0012."), std::string::npos) << child.Pty().Output();
  EXPECT_EQ(PrivateModeAfter(child.Pty().Output(), 1049), std::nullopt);
  EXPECT_EQ(child.Pty().SttyState(), before);
}

TEST(TerminalOutput, OutputClosedBeforeTheStartGives160) {
  PtyChild child({.StandardOutput = PtyOptions::Output::SecondTerminal});
  child.Pty().CloseOutput();
  ASSERT_TRUE(child.Start());
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output closed before the start");
}

TEST(TerminalOutput, OutputClosedWhileWaitingGives160AtTheNextDraw) {
  PtyChild child({.StandardOutput = PtyOptions::Output::SecondTerminal});
  ASSERT_TRUE(child.Start());
  child.Settle();
  ASSERT_TRUE(child.Running());
  child.Pty().CloseOutput();
  child.Send("\r");
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output closed at the about page");
}

TEST(TerminalOutput, OutputClosedDuringTheClosingDotsGives160) {
  PtyChild child({.StandardOutput = PtyOptions::Output::SecondTerminal});
  ASSERT_TRUE(child.Start());
  child.Settle();
  child.TypeWhileRunning({kUntouchedRun.begin(), kUntouchedRun.end() - 2});
  ASSERT_TRUE(child.Running());
  // The last answer starts the closing page, whose dots take 900 ms to draw.
  child.Press(kUntouchedRun[kUntouchedRun.size() - 2]);
  child.Pty().CloseOutput();
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output closed on the closing page");
  EXPECT_TRUE(fs::exists(child.Directory() + "/TAVIX.APP"));
}

TEST(TerminalOutput, OutputThatIsNotATerminalGives160BeforeTouchingTheTerminal) {
  PtyChild child({.StandardOutput = PtyOptions::Output::Pipe});
  const std::string before = child.Pty().SttyState();
  ASSERT_TRUE(child.Start());
  ExpectEnded(child.WaitForEnd(kEndLimit), 160, "output to a pipe");
  EXPECT_EQ(child.Pty().SecondOutput(), "Runtime error 160 at 0001:0004.\n");
  EXPECT_EQ(child.Pty().SttyState(), before);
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
    EXPECT_NE(child.Pty().Output().find("^C"), std::string::npos) << c.Where;
    EXPECT_EQ(fs::exists(child.Directory() + "/TAVIX.APP"), c.FileWritten) << c.Where;
  }
}

// SIGINT is Ctrl-Break too, also where no key is asked for: waiting for a
// terminal or a file that takes nothing. Keys are read there all the same,
// so Ctrl-C typed stops the program as well.
TEST(TerminalBreak, SigintAndCtrlCStopTheProgramWith255WhereNoKeyIsAsked) {
  enum class Where { AboutPage, BlockedWrite, SlowFile };
  struct Case {
    const char* Name;
    Where At;
    bool Typed;  // Ctrl-C typed, else SIGINT sent
  };
  const Case cases[] = {
      {"SIGINT at the about page", Where::AboutPage, false},
      {"SIGINT blocked writing", Where::BlockedWrite, false},
      {"Ctrl-C blocked writing", Where::BlockedWrite, true},
      {"SIGINT waiting for a FIFO to take the file", Where::SlowFile, false},
      {"Ctrl-C waiting for a FIFO to take the file", Where::SlowFile, true},
  };
  for (const Case& c : cases) {
    PtyChild child;
    std::optional<StuckFifo> fifo;
    if (c.At == Where::SlowFile) {
      ASSERT_TRUE(fifo.emplace(child.Directory()).Ready()) << c.Name;
    }
    const std::string before = child.Pty().SttyState();
    ASSERT_TRUE(child.Start());
    child.Settle();
    if (c.At == Where::BlockedWrite) {
      ASSERT_TRUE(BlockInWrite(child)) << c.Name << ": never blocked writing";
    }
    if (c.At == Where::SlowFile) {
      ASSERT_TRUE(WaitOnTheFile(child)) << c.Name << ": never waited on the file";
    }
    child.MarkCpu();
    if (c.Typed) {
      child.Send(kCtrlC);
    } else {
      child.Pty().Signal(SIGINT);
    }
    if (c.At == Where::BlockedWrite) {
      EXPECT_TRUE(LeavesTheWrite(child)) << c.Name << ": still waiting to write";
    }
    ExpectEnded(child.WaitForEnd(kEndLimit), 255, c.Name);
    EXPECT_NE(child.Pty().Output().find("^C"), std::string::npos) << c.Name;
    EXPECT_EQ(child.Pty().SttyState(), before) << c.Name;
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
    const std::string before = child.Pty().SttyState();
    ASSERT_NE(before.find(':'), std::string::npos) << "stty -g gave: " << before;
    ASSERT_TRUE(child.Start());
    child.Settle();
    child.TypeWhileRunning(c.Keys);
    ExpectEnded(child.WaitForEnd(kEndLimit), c.Status, c.Name);
    EXPECT_EQ(child.Pty().SttyState(), before) << c.Name;
  }
}

// Every signal whose default action ends a process: the terminal is put
// back (modes, alternate screen, cursor), then the program ends by that
// signal, as its parent can see.
TEST(TerminalSignals, EveryEndingSignalPutsTheTerminalBackAndEndsByIt) {
  struct Row {
    const char* Name;
    int Signal;
  };
  const Row rows[] = {
    {"SIGTERM", SIGTERM},     {"SIGQUIT", SIGQUIT},   {"SIGPIPE", SIGPIPE}, {"SIGUSR1", SIGUSR1},
    {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},   {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
    {"SIGXCPU", SIGXCPU},     {"SIGPWR", SIGPWR},     {"SIGSYS", SIGSYS},   {"SIGTRAP", SIGTRAP},
#ifdef SIGSTKFLT
    {"SIGSTKFLT", SIGSTKFLT},
#endif
    {"SIGIO", SIGIO},         {"SIGSEGV", SIGSEGV},   {"SIGBUS", SIGBUS},   {"SIGFPE", SIGFPE},
    {"SIGILL", SIGILL},       {"SIGABRT", SIGABRT},   {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
  };
  for (const Row& row : rows) {
    // No core files from the crash signals.
    PtyChild child({.Limits = {{RLIMIT_CORE, 0}}});
    const std::string before = child.Pty().SttyState();
    ASSERT_TRUE(child.Start());
    child.Settle();
    ASSERT_TRUE(child.Running()) << row.Name;
    child.Pty().Signal(row.Signal);
    ExpectEnded(child.WaitForEnd(kEndLimit), 128 + row.Signal, row.Name);
    EXPECT_EQ(child.Pty().SttyState(), before) << row.Name;
    const std::string& out = child.Pty().Output();
    EXPECT_EQ(PrivateModeAfter(out, 1049), false) << row.Name << ": still on the alternate screen";
    EXPECT_EQ(PrivateModeAfter(out, 25), true) << row.Name << ": cursor left hidden";
  }
}

// A terminal that takes nothing cannot keep a dying program alive: the
// restore bytes get a bounded wait, then the signal takes its course.
TEST(TerminalSignals, EndingSignalsEndTheProgramWhenTheTerminalTakesNothing) {
  for (const int sig : {SIGTERM, SIGSEGV}) {
    PtyChild child({.Limits = {{RLIMIT_CORE, 0}}});
    ASSERT_TRUE(child.Start());
    child.Settle();
    ASSERT_TRUE(BlockInWrite(child)) << sig << ": never blocked writing";
    child.MarkCpu();
    child.Pty().Signal(sig);
    // Nothing is read from the terminal meanwhile.
    const auto start = Clock::now();
    while (child.Running() && Clock::now() - start < kEndLimit) std::this_thread::sleep_for(milliseconds(5));
    EXPECT_FALSE(child.Running()) << sig << ": still running with the terminal full";
    ExpectEnded(child.WaitForEnd(kEndLimit), 128 + sig, std::to_string(sig));
  }
}

// The README's "every ending takes under a second whatever the terminal
// does". The program's own waits add up to less; a sanitizer build's check
// of the heap at exit comes on top of them.
#if defined(__SANITIZE_ADDRESS__)
constexpr milliseconds kPromisedEnding{1000 + 500};
#else
constexpr milliseconds kPromisedEnding{1000};
#endif

// A terminal whose reader has stopped (a stalled connection, a suspended
// terminal program) cannot hold an ending up: Ctrl-C, also typed right
// behind an Esc, SIGINT, a hangup and an ending signal each end the program
// with their status, within the second promised, while nothing is read
// from the terminal.
TEST(TerminalStalled, EveryEndingEndsWhileTheReaderHasStopped) {
  struct Row {
    const char* Name;
    const char* Typed;  // typed, in one write each
    int Signal;         // else sent
    int GapMs;          // between the typed bytes
    int Status;
  };
  const Row rows[] = {
      {"Ctrl-C", "\x03", 0, 0, 255},
      {"Esc Ctrl-C in one write", "\x1b\x03", 0, 0, 255},
      {"Esc, then Ctrl-C 15 ms later", "\x1b\x03", 0, 15, 255},
      {"Esc, then Ctrl-C 30 ms later", "\x1b\x03", 0, 30, 255},
      {"Esc Esc Ctrl-C", "\x1b\x1b\x03", 0, 0, 255},
      {"Ctrl-C inside an unfinished CSI", "\x1b[1;\x03", 0, 0, 255},
      {"SIGINT", nullptr, SIGINT, 0, 255},
      {"SIGHUP", nullptr, SIGHUP, 0, 161},
      {"SIGTERM", nullptr, SIGTERM, 0, 128 + SIGTERM},
  };
  for (const Row& row : rows) {
    PtyChild child;
    ASSERT_TRUE(child.Start());
    child.Settle();
    ASSERT_TRUE(BlockInWrite(child)) << row.Name << ": never blocked writing";
    child.MarkCpu();
    // The ending counts from the Ctrl-C or the signal.
    auto start = Clock::now();
    if (row.Typed == nullptr) {
      child.Pty().Signal(row.Signal);
    } else if (row.GapMs == 0) {
      ASSERT_TRUE(child.Pty().Send(row.Typed));
    } else {
      const std::string typed = row.Typed;
      ASSERT_TRUE(child.Pty().Send(typed.substr(0, 1)));
      std::this_thread::sleep_for(milliseconds(row.GapMs));
      start = Clock::now();
      ASSERT_TRUE(child.Pty().Send(typed.substr(1)));
    }
    // Nothing is read from the terminal meanwhile.
    while (child.Running() && Clock::now() - start < kEndLimit) std::this_thread::sleep_for(milliseconds(2));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    EXPECT_FALSE(child.Running()) << row.Name << ": still running with the terminal full";
    EXPECT_LT(took, kPromisedEnding.count()) << row.Name << ": slower than the second promised";
    ::testing::Test::RecordProperty(std::string("ending ms, ") + row.Name, static_cast<int>(took));
    std::printf("%-36s ended in %4lld ms\n", row.Name, static_cast<long long>(took));
    ExpectEnded(child.WaitForEnd(kEndLimit), row.Status, row.Name);
  }
}

// Resumes that come in a storm while the terminal reads nothing (a shell's
// job control, a terminal program that stops and continues its children)
// each ask for the whole screen again, which cannot go out; every wait
// still sleeps until there is something to do: over a second the program
// uses next to no CPU, and it ends as soon as it is asked to.
TEST(TerminalStalled, AStormOfResumesWhileTheReaderHasStoppedUsesNoCpu) {
  const struct {
    int Resumes;
    int GapMs;
  } storms[] = {{40, 2}, {20, 50}};
  for (const auto& storm : storms) {
    SCOPED_TRACE(std::to_string(storm.Resumes) + " SIGCONTs " + std::to_string(storm.GapMs) + " ms apart");
    PtyChild child;
    ASSERT_TRUE(child.Start());
    child.Settle();
    ASSERT_TRUE(BlockInWrite(child)) << "never blocked writing";
    for (int i = 0; i < storm.Resumes; ++i) {
      child.Pty().Signal(SIGCONT);
      std::this_thread::sleep_for(milliseconds(storm.GapMs));
    }
    // Past the bound after which a frame held back for a busy terminal is
    // tried again.
    std::this_thread::sleep_for(milliseconds(1200));
    ASSERT_TRUE(child.Running());
    const double before = child.Pty().CpuSeconds();
    std::this_thread::sleep_for(milliseconds(1000));
    const double used = child.Pty().CpuSeconds() - before;
    std::printf("%d SIGCONTs %d ms apart: %.3f s of CPU in the second after\n", storm.Resumes, storm.GapMs, used);
    EXPECT_LT(used, 0.05) << "the loop spins while the terminal reads nothing";
    child.Pty().Signal(SIGTERM);
    ExpectEnded(child.WaitForEnd(kEndLimit), 128 + SIGTERM, "SIGTERM after the storm");
  }
}

// With --mouse on a terminal known to report it, every ending turns the
// mouse's modes off before the terminal is given back: the last key, Ctrl-C,
// a run-time error, the rescue print of a file that could not be written,
// the ending signals (a hung-up terminal takes nothing more); so does
// Ctrl-Z, and fg turns them on.
TEST(TerminalMouse, EveryEndingAndEverySuspendTurnsTheMouseOff) {
  enum class How { Keys, Signal, FileTooLarge };
  struct Case {
    const char* Name;
    std::vector<std::string> Keys;
    How End;
    int Signal;
    int Status;
    bool FileIsADirectory = false;
  };
  const std::vector<std::string> toField = {"\r", "\r", "a"};
  const Case cases[] = {
      {"normal run", kUntouchedRun, How::Keys, 0, 0},
      {"Ctrl-C in the field editor", {"\r", "\r", "a", std::string(kCtrlC)}, How::Keys, 0, 255},
      {"error creating TAVIX.APP", kUntouchedRun, How::Keys, 0, 5, true},
      {"the file too large at the end, printed instead", {}, How::FileTooLarge, 0, 101},
      {"SIGTERM", toField, How::Signal, SIGTERM, 128 + SIGTERM},
      {"SIGQUIT", toField, How::Signal, SIGQUIT, 128 + SIGQUIT},
      {"SIGSEGV", toField, How::Signal, SIGSEGV, 128 + SIGSEGV},
      {"SIGUSR1", toField, How::Signal, SIGUSR1, 128 + SIGUSR1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtyChild child({.Limits = {{RLIMIT_CORE, 0}}, .Answers = PtyAnswers(Observed("xterm"))});
    if (c.FileIsADirectory) {
      ASSERT_TRUE(fs::create_directory(child.Directory() + "/TAVIX.APP"));
    }
    ASSERT_TRUE(child.Start({JoinkitBinary(), "--mouse"}));
    child.Settle();
    child.TypeWhileRunning(c.Keys);
    if (c.End == How::FileTooLarge) {
      child.TypeWhileRunning({kUntouchedRun.begin(), kUntouchedRun.end() - 2});
      const rlimit small{0, 0};
      ASSERT_EQ(prlimit(child.Pty().Pid(), RLIMIT_FSIZE, &small, nullptr), 0);
      child.TypeWhileRunning({kUntouchedRun.end() - 2, kUntouchedRun.end()});
    }
    if (c.End == How::Signal) child.Pty().Signal(c.Signal);
    EXPECT_EQ(child.WaitForEnd(kEndLimit).Status, c.Status);
    const std::string& out = child.Pty().Output();
    if (c.End == How::FileTooLarge) {
      EXPECT_NE(out.find("Your Name    - "), std::string::npos) << "no rescue print";
    }
    for (int mode : {1000, 1006}) {
      EXPECT_TRUE(PrivateModeEverSet(out, mode)) << mode << " never set";
      EXPECT_EQ(PrivateModeAfter(out, mode), false) << mode << " left on";
    }
  }

  // Here the stop is refused (the program leads an orphaned process group)
  // and it takes the terminal back at once, as after fg.
  PtyChild child({.Answers = PtyAnswers(Observed("xterm"))});
  ASSERT_TRUE(child.Start({JoinkitBinary(), "--mouse"}));
  child.Settle();
  child.Type("\r");
  ASSERT_TRUE(child.Pty().Send("\x1a"));
  child.Pty().Signal(SIGCONT);
  const std::string after = child.Pty().Collect(300).Bytes;
  size_t left = std::string::npos;  // the end of what gives the terminal back
  for (size_t at = after.find("\x1b[?"); at != std::string::npos && left == std::string::npos; at = after.find("\x1b[?", at + 1))
    if (PrivateModeAfter(after.substr(0, after.find_first_of("hl", at) + 1), 1049) == false) left = after.find_first_of("hl", at) + 1;
  ASSERT_NE(left, std::string::npos) << "Ctrl-Z did not give the terminal back";
  EXPECT_EQ(PrivateModeAfter(after.substr(0, left), 1000), false) << "on through Ctrl-Z";
  EXPECT_EQ(PrivateModeAfter(after.substr(0, left), 1006), false) << "on through Ctrl-Z";
  EXPECT_EQ(PrivateModeAfter(after, 1000), true) << "off after fg";
  EXPECT_EQ(PrivateModeAfter(after, 1006), true) << "off after fg";
  child.Send(kCtrlC);
  EXPECT_EQ(child.WaitForEnd(kEndLimit).Status, 255);
  EXPECT_EQ(PrivateModeAfter(child.Pty().Output(), 1000), false);
}

}  // namespace
