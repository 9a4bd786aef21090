// One sysop's session typed into the built joinkit in an 80x25 pseudo-terminal,
// and the same kinds of steps typed into dialog and whiptail; then the cases
// where the cost grows with the work: a paste, a scrolled field, a key held
// down on a 9,600-baud line, a burst of resizes. Each step's bytes on the wire
// stand beside its limit: the cheapest bytes a search over the terminal's
// techniques finds for joinkit's change, proven on the test terminal. Also
// the latencies a person feels, CPU and memory per session beside the replay
// floor's (the same bytes handed over by a program that does nothing else),
// and the CPU used while waiting at a prompt.
//
// The sessions are in sessions.cpp, the driving in session_run.cpp, the
// tables and goals in session_report.cpp; here the rounds are run and the
// report printed, and with --doc written into the benchmarks document.
//
//   joinkit_session_bench [--runs N] [--idle-seconds S] [--joinkit PATH] [--no-peers] [--show-bytes]
//                         [--check-frames N] [--doc FILE] [--commit ID]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "doc_section.h"
#include "frame_check.h"
#include "limit_writer.h"
#include "session_report.h"
#include "session_run.h"
#include "sessions.h"
#include "support/observed_terminals.h"
#include "support/pty_program.h"
#include "terminal/terminal_caps.h"

namespace {

struct Options {
  int Runs = 5;
  double IdleSeconds = 5;
  std::string Joinkit = JOINKIT_BINARY;
  std::string Field = JOINKIT_SCROLLED_FIELD;
  std::string Floor = JOINKIT_REPLAY_FLOOR;
  bool Peers = true;
  bool ShowBytes = false;
  int CheckFrames = 300;
  std::string Doc;     // the document whose figures this run writes
  std::string Commit;  // what was measured, for the document
};

constexpr const char* kUsage =
    "usage: %s [--runs N] [--idle-seconds S] [--joinkit PATH] [--no-peers] [--show-bytes] [--check-frames N]\n"
    "       [--doc FILE] [--commit ID]\n";

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--runs") o.Runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--idle-seconds") o.IdleSeconds = std::max(0.5, std::atof(value().c_str()));
    else if (a == "--joinkit") o.Joinkit = value();
    else if (a == "--no-peers") o.Peers = false;
    else if (a == "--show-bytes") o.ShowBytes = true;
    else if (a == "--check-frames") o.CheckFrames = std::max(0, std::atoi(value().c_str()));
    else if (a == "--doc") o.Doc = value();
    else if (a == "--commit") o.Commit = value();
    else throw std::invalid_argument("unknown option " + a);
  }
  return o;
}

// Which peers can run; a missing one leaves its column empty.
void FindPeers(const Options& options, Results& results) {
  for (size_t p = 1; p < kProgramCount; ++p) {
    results.Ran[p] = options.Peers && OnPath(kPrograms[p]);
    if (options.Peers && !results.Ran[p])
      std::fprintf(stderr, "%s is not installed (apt-get install %s); its column stays empty\n", kPrograms[p], kPrograms[p]);
  }
}

// The terminals tried, each answering as it did (and one that answers
// nothing): the row their answers pick and the bytes of the about page and
// of the main screen under it. TERM is the terminal's own where terminfo
// here has its entry, else xterm-256color.
std::vector<TerminalLine> MeasureTerminals(const Options& options) {
  std::vector<std::pair<TerminalLine, std::vector<std::pair<std::string, std::string>>>> tried;
  for (const ObservedTerminal& t : ObservedTerminals()) {
    const std::string term = LoadTerminalCaps(t.Term, -1) ? t.Term : "xterm-256color";
    tried.push_back({{t.Name, t.Row, term}, PtyAnswers(t)});
  }
  tried.push_back({{"no answer at all", "unknown", "xterm-256color"}, {}});
  std::fprintf(stderr, "the main screen on each terminal's answers...\n");
  const Settle settle;
  std::vector<TerminalLine> lines;
  for (auto& [line, answers] : tried) {
    PtyProgram program({.Term = line.Term, .Answers = answers}, "joinkit-bench");
    PtySession& pty = program.Pty();
    if (program.Start(ThroughShell({options.Joinkit}))) {
      line.About = static_cast<double>(pty.WaitForFirstFrame(settle).Bytes.size());
      line.Main = static_cast<double>(pty.Type("Enter", settle).Bytes.size());
    }
    pty.Finish(0);
    lines.push_back(line);
  }
  return lines;
}

void CountInstructions(const Options& options, Results& results, const Settle& settle) {
  InstructionCount& count = results.Instructions;
  count.Tool = InstructionCounter();
  if (count.Tool.empty()) return;
  std::fprintf(stderr, "session, instructions under %s...\n", count.Tool.c_str());
  const Program& joinkit = results.Suites[0].Programs[0];
  count.Joinkit = CountedSession(joinkit, count.Tool, settle);
  if (results.Ran[1]) count.Dialog = CountedSession(results.Suites[0].Programs[1], count.Tool, settle);
  if (!results.Runs[0][0].empty())
    count.Floor = CountedFloor(options.Floor, joinkit, results.Runs[0][0].front(), count.Tool, settle);
}

// One round of a suite: each program once, in turn; in the main suite the
// floor replays the bytes joinkit has just sent, right after it.
void RunRound(const Options& options, const Limits& limits, size_t s, Results& results) {
  const Suite& suite = results.Suites[s];
  const Settle settle;
  for (size_t p = 0; p < suite.Programs.size(); ++p) {
    if (!results.Ran[p]) continue;
    std::vector<Run>& runs = results.Runs[s][p];
    runs.push_back(RunSession(suite.Programs[p], settle, p == 0 ? limits : Limits{}));
    for (const std::string& f : runs.back().LimitFailures) results.Failures.push_back(suite.Name + ", " + f);
    if (p == 0 && suite.Main) results.FloorRuns.push_back(RunFloor(options.Floor, suite.Programs[0], runs.back(), settle));
  }
}

// The limit against the frame writer on random frames, then every suite's
// rounds, and the idle measure of the main session's programs.
void RunAll(const Options& options, const TerminalCaps& caps, const LimitWriter& writer, Results& results) {
  std::map<std::pair<size_t, bool>, LimitResult> known;
  const Limits limits{&writer, &caps, &known, options.ShowBytes};
  const Settle settle;
  results.Runs.assign(results.Suites.size(), std::vector<std::vector<Run>>(kProgramCount));
  results.Rounds = options.Runs;
  if (options.CheckFrames > 0) {
    std::fprintf(stderr, "the limit against the frame writer on %d random frames...\n", options.CheckFrames);
    results.Frames = CheckAgainstWriter(caps, writer, options.CheckFrames, 1);
    if (results.Frames.NotProven > 0) results.Failures.push_back("random frames, " + results.Frames.FirstProblem);
  }
  // The programs take turns, run by run, so that a change in the
  // machine's load falls on all of them alike.
  for (size_t s = 0; s < results.Suites.size(); ++s) {
    const Suite& suite = results.Suites[s];
    std::fprintf(stderr, "%s: %d runs of each program in turn...\n", suite.Name.c_str(), options.Runs);
    for (int r = 0; r < options.Runs; ++r) RunRound(options, limits, s, results);
    if (suite.Main)
      for (size_t p = 0; p < suite.Programs.size(); ++p)
        if (results.Ran[p]) results.Idles[p] = RunIdle(suite.Programs[p], settle, options.IdleSeconds);
  }
  CountInstructions(options, results, settle);
  results.Terminals = MeasureTerminals(options);
}

std::string Today() {
  char buf[32];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &utc);
  return buf;
}

// The limit steps not proven on the test terminal; the exit status.
int ReportFailures(std::vector<std::string> failures) {
  if (failures.empty()) return 0;
  std::sort(failures.begin(), failures.end());
  failures.erase(std::unique(failures.begin(), failures.end()), failures.end());
  for (const std::string& f : failures) std::fprintf(stderr, "LIMIT NOT PROVEN: %s\n", f.c_str());
  std::printf("\n%zu limit steps were not proven on the test terminal (listed on standard error)\n", failures.size());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::fprintf(stderr, kUsage, argv[0]);
    return 2;
  }
  for (const std::string& binary : {options.Joinkit, options.Floor})
    if (access(binary.c_str(), X_OK) != 0) {
      std::fprintf(stderr, "program not found: %s\n", binary.c_str());
      return 2;
    }
  const auto caps = LoadTerminalCaps("xterm-256color", -1);
  if (!caps) {
    std::fprintf(stderr, "terminfo has no xterm-256color entry (apt-get install ncurses-term)\n");
    return 2;
  }
  const LimitWriter writer(*caps);
  Results results;
  FindPeers(options, results);
  results.Suites = Suites(options.Joinkit, options.Field);
  results.Commit = options.Commit.empty() ? "an unnamed build" : options.Commit;
  results.Date = Today();
  results.Cores = CoresAllowed();
  RunAll(options, *caps, writer, results);
  const std::string report = Report(results, writer.TechniqueNote());
  std::fputs(report.c_str(), stdout);
  if (!options.Doc.empty() && !WriteDocSection(options.Doc, "session figures", report))
    std::fprintf(stderr, "could not write the figures into %s\n", options.Doc.c_str());
  return ReportFailures(results.Failures);
}
