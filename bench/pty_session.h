// A program run in a pseudo-terminal of 80x25, typed at one key at a time the
// way a person types: each key is sent only after the screen has settled, and
// the bytes the program answers with are counted.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

using Clock = std::chrono::steady_clock;

struct Settle {
  int FirstByteCapMs = 600;  // no byte by then: the key had no visible effect
  int QuietMs = 200;         // the screen counts as settled after this much silence
  int TotalCapMs = 6000;     // a program that never stops writing
};

struct StepOutput {
  std::string Bytes;
  double FirstByteMs = -1;  // from the key (or the start) to the first byte; -1: none
  bool Exited = false;      // the program closed the terminal on the way
};

class PtySession {
 public:
  // Starts argv[0] (looked up in PATH) in a fresh pty with TERM and LANG as
  // given and the rest of the environment kept.
  PtySession(const std::vector<std::string>& argv, const std::string& workingDirectory,
             const std::string& term = "xterm-256color", const std::string& lang = "C.UTF-8");
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // The first frame: what the program writes before it settles.
  StepOutput WaitForFirstFrame(const Settle& settle);
  // Types one key by name ("Enter", "Esc", "Up", "a") as an xterm sends it,
  // then collects the answer until the screen settles.
  StepOutput Type(std::string_view key, const Settle& settle);
  // Reads whatever arrives for a while without typing (to drain or idle).
  StepOutput Collect(int ms);

  bool Running();
  // CPU time (user + system) the child has used so far, in seconds.
  double CpuSeconds() const;
  // Closes the terminal's master side, which hangs the terminal up.
  void HangUp();
  // Waits for the child to end (killing it after waitMs) and returns its
  // exit status (128 + signal when killed by one).
  int Finish(int waitMs = 3000);
  const rusage& Usage() const { return usage_; }
  pid_t Pid() const { return pid_; }
  Clock::time_point Started() const { return started_; }
  Clock::time_point Ended() const { return ended_; }

  // The bytes an xterm sends for the key, given the cursor-key mode that the
  // program has set so far.
  std::string KeyBytes(std::string_view key) const;

 private:
  StepOutput Read(Clock::time_point from, const Settle& settle);
  void Track(std::string_view bytes);

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  int status_ = -1;
  rusage usage_{};
  bool applicationCursorKeys_ = false;
  std::string tail_;  // the end of the output so far, for modes split over reads
  Clock::time_point started_;
  Clock::time_point ended_;
};

double MsBetween(Clock::time_point from, Clock::time_point to);
