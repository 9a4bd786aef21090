// The session benchmark's report: the byte table, the terminals tried, the
// times, CPU and memory, the CPU round by round against the replay floor
// and the peers, and the goals, as Markdown that `make bench` also writes
// into docs/benchmarks.md, so the figures there are always the last run's.
#pragma once

#include <string>
#include <vector>

#include "frame_check.h"
#include "session_run.h"
#include "sessions.h"

// The about page and the main screen on one terminal of the identity table.
struct TerminalLine {
  std::string Name, Row, Term;
  double About = -1, Main = -1;
};

// Everything the runs gave.
struct Results {
  std::vector<Suite> Suites;
  bool Ran[kProgramCount] = {true, false, false};  // the peers that are installed
  std::vector<std::vector<std::vector<Run>>> Runs;  // [suite][program], a run per round
  std::vector<Run> FloorRuns;                       // the main suite's floor, a run per round
  std::vector<Idle> Idles = std::vector<Idle>(kProgramCount);
  std::vector<std::string> Failures;
  FrameCheck Frames;
  InstructionCount Instructions;
  std::vector<TerminalLine> Terminals;
  // Where and on what it ran: the commit, the date, the cores.
  std::string Commit, Date, Cores;
  int Rounds = 0;

  // The runs of the suite that holds a row.
  const std::vector<Run>& RowRuns(const std::string& row, size_t p) const;
  // The runs of the named suite; none where it did not run.
  const std::vector<Run>& SuiteRuns(const std::string& suite, size_t p) const;
};

// The report as Markdown: the tables and the goals, with notes for what
// went wrong at the end.
std::string Report(const Results& results, const std::string& techniqueNote);
