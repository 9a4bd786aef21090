// A program run in a pseudo-terminal of its own, typed at one key at a time
// the way a person types: each key is sent only after the screen has
// settled, and the bytes the program answers with are counted. The fault
// tests also take the terminal away from it in the ways a real one goes:
// hung up, its output side closed, no controlling terminal, too few
// descriptors. Free of any test framework, so the benchmark uses it too.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "child_process.h"

using Clock = std::chrono::steady_clock;

struct Settle {
  int FirstByteCapMs = 600;  // no byte by then: the key had no visible effect
  int QuietMs = 200;         // the screen counts as settled after this much silence
  int TotalCapMs = 6000;     // a program that never stops writing
};
// How long the tests wait for a screen: the first frame may take a while on
// a loaded machine, then 150 ms of quiet means the screen has settled.
inline constexpr Settle kSettle{.FirstByteCapMs = 3000, .QuietMs = 150, .TotalCapMs = 8000};

struct StepOutput {
  std::string Bytes;
  double FirstByteMs = -1;  // from the key (or the start) to the first byte; -1: none
  // ...to the last byte, or under ThrottleOutput to when the last byte has
  // crossed the slow line.
  double LastByteMs = -1;
  bool Exited = false;      // the program closed the terminal on the way
};

struct PtyOptions {
  std::string WorkingDirectory = ".";
  std::string Term = "xterm-256color";
  std::string Lang = "C.UTF-8";
  int Columns = 80;
  int Rows = 25;
  // The pty is the child's controlling terminal, so hanging it up sends
  // SIGHUP as a real terminal does; without it only the input ends.
  bool ControllingTerminal = true;
  enum class Output {
    Terminal,        // standard output is the terminal, as usual
    SecondTerminal,  // a pty of its own, which can be closed while the keyboard works
    Pipe,            // redirected to a pipe
  };
  Output StandardOutput = Output::Terminal;
  // This side keeps the terminal's slave open, so its modes can still be
  // read (`stty -g`) after the program has ended. The end of the program is
  // then seen by waiting for it, not by the terminal closing.
  bool KeepTerminal = false;
  using Limit = ChildStart::Limit;
  std::vector<Limit> Limits{};
  // Set in the program's environment after TERM and LANG (ESCDELAY, ...).
  std::vector<std::pair<std::string, std::string>> Environment{};
  // The terminal's answers: whenever the program writes the first string,
  // the second is typed back, as a terminal answers a query...
  std::vector<std::pair<std::string, std::string>> Answers{};
  // ...this long after the query came (a terminal far away).
  int AnswerDelayMs = 0;
};

// Whether DEC private mode `mode` is set once the terminal has taken
// `bytes` (CSI ? Pm h or l, several modes a sequence); nothing where the
// bytes never set or reset it.
std::optional<bool> PrivateModeAfter(std::string_view bytes, int mode);
// Whether the bytes set the DEC private mode anywhere, whatever came after.
bool PrivateModeEverSet(std::string_view bytes, int mode);

class PtySession {
 public:
  // Opens the terminal; the program only starts with Start().
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // False when the terminal could not be opened or the child not started.
  bool Start(const std::vector<std::string>& argv);

  // The first frame: what the program writes before it settles.
  StepOutput WaitForFirstFrame(const Settle& settle);
  // Types one key by name ("Enter", "Esc", "Up", "a") as an xterm sends it,
  // or a single byte as it is, then collects the answer until the screen
  // settles.
  StepOutput Type(std::string_view key, const Settle& settle);
  // Collects the answer to whatever was done since `from` (keys sent with
  // Send, a resize) until the screen settles.
  StepOutput Await(const Settle& settle, Clock::time_point from) { return Read(from, settle); }
  // Sends bytes to the program's keyboard without waiting for an answer.
  bool Send(std::string_view bytes);
  // Reads whatever arrives for a while without typing (to drain or idle).
  StepOutput Collect(int ms);

  bool Running();
  // CPU time (user + system) the child has used so far, in seconds.
  double CpuSeconds() const;
  // Closes the terminal's master side, which hangs the terminal up.
  void HangUp();
  // Closes the master of the second terminal (PtyOptions::Output::
  // SecondTerminal), or the read end of the pipe: the output side is gone.
  void CloseOutput();
  // Sends the signal to the child.
  void Signal(int sig);
  // The system call the child is blocked in (SYS_read, SYS_write, ...), -1
  // when it runs or is not in one.
  long BlockedIn() const;
  // The child waits for its terminal to take more output, with no end in
  // sight: blocked in write(), or in a poll() without a time limit that
  // waits for room to write (a program whose writes do not block serves its
  // keyboard meanwhile).
  bool BlockedWriting() const;
  // Stops reading the terminal, so that the program's writes pile up in
  // it until they block; Collect() and Type() read again.
  void HoldOutput(bool hold) { holdOutput_ = hold; }
  // Reads the terminal no faster than a serial line of this many bytes a
  // second would carry them (0: as fast as they come).
  void ThrottleOutput(int bytesPerSecond);
  // Gives the terminal a new size, which signals the program as a window
  // resized by hand does (SIGWINCH is sent here when the terminal is not the
  // child's controlling one, so the kernel sends none).
  bool Resize(int columns, int rows);
  // Waits for the child to end, reading its output meanwhile (killing it
  // after waitMs), and returns its exit status (128 + signal when killed by
  // one).
  int Finish(int waitMs = 3000);
  // The child did not end by itself within Finish()'s wait.
  bool Killed() const { return killed_; }
  const rusage& Usage() const { return usage_; }
  pid_t Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }
  Clock::time_point Ended() const { return ended_; }

  // Everything read from the terminal so far, and from the second output.
  const std::string& Output() const { return output_; }
  const std::string& SecondOutput() const { return secondOutput_; }
  // `stty -g` of the terminal (needs PtyOptions::KeepTerminal after the end).
  std::string SttyState() const;
  // Bytes typed at the terminal that nobody has read yet: what the shell
  // would get next (needs PtyOptions::KeepTerminal after the end).
  int UnreadInput() const;

  // The bytes an xterm sends for the key, given the cursor-key mode that the
  // program has set so far.
  std::string KeyBytes(std::string_view key) const;

 private:
  StepOutput Read(Clock::time_point from, const Settle& settle);
  // Reads what arrives within timeoutMs on either side into the outputs;
  // false when nothing did. Sets *closed when the terminal reports that
  // every slave is closed.
  bool Drain(int timeoutMs, std::string* step, bool* closed);
  void Track(std::string_view bytes);
  void Answer(std::string_view bytes);
  void Reap(int status);

  PtyOptions options_;
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;
  int outMaster_ = -1;  // second terminal's master, or the pipe's read end
  int outSlave_ = -1;
  bool exited_ = false;
  bool killed_ = false;
  bool holdOutput_ = false;
  int bytesPerSecond_ = 0;
  Clock::time_point lineFree_;  // when the throttled line has carried what was read
  int status_ = -1;
  rusage usage_{};
  bool applicationCursorKeys_ = false;
  std::string tail_;  // the end of the output so far, for modes split over reads
  std::string unanswered_;  // the end of the output, for queries split over reads
  std::string output_;
  std::string secondOutput_;
  Clock::time_point started_;
  Clock::time_point ended_;
};

double MsBetween(Clock::time_point from, Clock::time_point to);
// Opens a pseudo-terminal of this size: for PtySession, and for the tests
// that run the terminal backend in their own process on its slave. False
// when none can be had.
bool OpenPty(int columns, int rows, int& master, int& slave);
