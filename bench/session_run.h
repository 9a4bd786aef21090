// Driving the sessions of bench/sessions.h: each program typed at in a
// pseudo-terminal of its own, its bytes followed on the test terminal
// beside each step's limit, its CPU and memory, the idle measure, the
// replay floor, and the instructions of one session under a counter.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame_check.h"
#include "limit_writer.h"
#include "sessions.h"
#include "support/pty_session.h"
#include "terminal/terminal_caps.h"

// What one run of a program's session gave.
struct Run {
  std::map<std::string, std::vector<double>> RowBytes;  // a row's steps in order
  std::map<std::string, std::vector<double>> RowLimit;  // joinkit only
  std::map<std::string, std::vector<double>> RowMs;     // when the step's last byte arrived
  // Each step's bytes, the last with what came after it, and the time from
  // its key to its first byte (-1: none).
  std::vector<std::string> StepBytes;
  std::vector<double> StepMs;
  double TotalBytes = 0;
  double LimitTotal = 0;
  double FirstOutputMs = -1;
  std::vector<double> EscMs;
  std::vector<double> KeyMs;
  double CpuMs = 0;
  double PeakKiB = 0;
  int Status = -1;
  size_t StepsDone = 0;
  std::string Note;
  std::vector<std::string> LimitFailures;
  std::vector<std::string> Below;  // steps where joinkit sent fewer bytes than the limit
};

struct Limits {
  const LimitWriter* Writer = nullptr;
  const TerminalCaps* Caps = nullptr;
  // The terminal's state follows from the bytes so far, so runs that sent
  // the same bytes share their searches.
  std::map<std::pair<size_t, bool>, LimitResult>* Known = nullptr;
  bool ShowBytes = false;  // each step's bytes and its limit's, on standard error
};

// One run of the program's session; with limits, each step's limit beside it.
Run RunSession(const Program& program, const Settle& settle, const Limits& limits);

struct Idle {
  double AboutPercent = -1;  // joinkit only: waiting at the about page
  double PromptPercent = -1;
  double IdleBytes = 0;
  double HangupMs = -1;
  int HangupStatus = -1;
};

// Leaves the program waiting at a prompt, then hangs the terminal up and
// times how long the program takes to notice.
Idle RunIdle(const Program& program, const Settle& settle, double seconds);

// The replay floor's run of a session whose bytes joinkit's run gave: the
// same keys, answered with the same bytes by bench/replay_floor.cpp.
Run RunFloor(const std::string& floorBinary, const Program& joinkit, const Run& joinkitRun, const Settle& settle);

// Instructions of one session, counted where a counter can be had: perf's
// hardware counter, else callgrind (slow, but exact and load-free).
struct InstructionCount {
  std::string Tool;  // "" where neither is installed
  double Joinkit = -1, Dialog = -1, Floor = -1;
};
// "perf", "callgrind" or "" for none.
std::string InstructionCounter();
double CountedSession(const Program& program, const std::string& tool, const Settle& settle);
double CountedFloor(const std::string& floorBinary, const Program& joinkit, const Run& joinkitRun,
                    const std::string& tool, const Settle& settle);

bool OnPath(const std::string& tool);
// The cores this process may run on, as "6-14" or "all 15".
std::string CoresAllowed();
