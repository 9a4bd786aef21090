#include "session_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "doc_section.h"

namespace {

constexpr int kColumnWidth = 12;

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

std::string Cell(double v, int width, int decimals = -1) {
  char buf[64];
  if (v < 0) std::snprintf(buf, sizeof buf, "%*s", width, "-");
  else if (decimals >= 0) std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  else if (v >= 100 || v == static_cast<long long>(v)) std::snprintf(buf, sizeof buf, "%*.0f", width, v);
  else std::snprintf(buf, sizeof buf, "%*.1f", width, v);
  return buf;
}

std::string Pad(const std::string& s, int width) {
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), ' ') + s;
}

std::string Rule(int width) { return std::string(static_cast<size_t>(width), '-'); }

// A row's figure in one run: the median of its steps.
std::vector<double> PerRun(const std::vector<Run>& runs, const std::string& row,
                           std::map<std::string, std::vector<double>> Run::*which) {
  std::vector<double> per;
  for (const Run& r : runs) {
    auto it = (r.*which).find(row);
    if (it != (r.*which).end() && !it->second.empty()) per.push_back(Median(it->second));
  }
  return per;
}

// The median over the runs, and the range where they disagree.
std::string Figure(const std::vector<double>& per, int width, int decimals = -1) {
  if (per.empty() || *std::min_element(per.begin(), per.end()) < 0) return Cell(-1, width);
  const auto [lo, hi] = std::minmax_element(per.begin(), per.end());
  if (*lo == *hi) return Cell(*lo, width, decimals);
  const std::string range = " (" + Cell(*lo, 0, decimals) + "-" + Cell(*hi, 0, decimals) + ")";
  return Pad(Cell(Median(per), 0, decimals) + range, width);
}

template <typename F>
std::vector<double> Gather(const std::vector<Run>& runs, F f) {
  std::vector<double> all;
  for (const Run& r : runs) {
    const auto v = f(r);
    all.insert(all.end(), v.begin(), v.end());
  }
  return all;
}

std::vector<double> Totals(const std::vector<Run>& runs) {
  return Gather(runs, [](const Run& r) { return std::vector{r.TotalBytes}; });
}
std::vector<double> LimitTotals(const std::vector<Run>& runs) {
  return Gather(runs, [](const Run& r) { return std::vector{r.LimitTotal}; });
}

double Ratio(double joinkit, double limit) { return limit > 0 && joinkit >= 0 ? joinkit / limit : -1; }

// Joinkit's CPU per session over another's, round by round: the runs of a
// round meet the same load.
std::vector<double> CpuRatios(const std::vector<Run>& joinkit, const std::vector<Run>& other) {
  std::vector<double> ratios;
  for (size_t r = 0; r < joinkit.size() && r < other.size(); ++r)
    if (other[r].CpuMs > 0) ratios.push_back(joinkit[r].CpuMs / other[r].CpuMs);
  return ratios;
}

// The slowest key but Esc (whose answer waits to tell it from a sequence):
// each step's time to its first byte, the median over the rounds.
struct SlowestKey {
  std::string Step;
  double Ms = -1;
};
SlowestKey SlowestStep(const Program& program, const std::vector<Run>& runs) {
  SlowestKey slowest;
  for (size_t i = 0; i < program.Steps.size(); ++i) {
    const Step& step = program.Steps[i];
    if (step.What != Action::Key || step.Key == "Esc") continue;
    std::vector<double> ms;
    for (const Run& r : runs)
      if (i < r.StepMs.size() && r.StepMs[i] >= 0) ms.push_back(r.StepMs[i]);
    const double median = Median(ms);
    if (median > slowest.Ms)
      slowest = {(step.Row.empty() ? "a key" : step.Row) + std::string(" (") + step.Key + ")", median};
  }
  return slowest;
}

// A row of the byte table, as the goals read it.
struct RowFigures {
  std::string Row, Title;
  double Joinkit, Limit, BestPeer;
  int Ceiling;
};

// The byte table's figures beside what the goals need of them.
struct ByteFigures {
  std::vector<RowFigures> Rows;
  double SessionJoinkit = -1, SessionLimit = -1;
  double MonochromeJoinkit = -1, MonochromeLimit = -1;
  double SmallJoinkit = -1, SmallLimit = -1;  // the session at 80x24
};

class Reporter {
 public:
  Reporter(const Results& results, std::string& out) : results_(results), out_(out) {}
  void Heading();
  ByteFigures ByteTable();
  void TerminalTable();
  void Times();
  void CpuRounds();
  void Goals(const ByteFigures& bytes);
  void Notes(const std::string& techniqueNote);

 private:
  RowFigures ByteRow(const Row& row);
  void TotalRow(const char* title, const std::vector<Run>* const* runs, double* joinkit, double* limit);
  void Goal(const std::string& what, const std::string& figure, bool met);
  void RowGoals(const RowFigures& r);
  const std::vector<Run>& Main(size_t p) const { return results_.SuiteRuns("session", p); }

  const Results& results_;
  std::string& out_;
};

void Reporter::Heading() {
  Put(out_, "Measured by `make bench` at %s on %s: %d round%s, on cores %s.\n", results_.Commit.c_str(),
      results_.Date.c_str(), results_.Rounds, results_.Rounds == 1 ? "" : "s", results_.Cores.c_str());
}

RowFigures Reporter::ByteRow(const Row& row) {
  const int w = kColumnWidth;
  Put(out_, "| %-50s |", row.Title);
  double best = -1;
  for (size_t p = 0; p < kProgramCount; ++p) {
    const auto per = PerRun(results_.RowRuns(row.Id, p), row.Id, &Run::RowBytes);
    Put(out_, " %s |", Figure(per, w).c_str());
    if (p > 0 && !per.empty()) best = best < 0 ? Median(per) : std::min(best, Median(per));
  }
  const auto limit = PerRun(results_.RowRuns(row.Id, 0), row.Id, &Run::RowLimit);
  const double j = Median(PerRun(results_.RowRuns(row.Id, 0), row.Id, &Run::RowBytes));
  const double l = limit.empty() || *std::min_element(limit.begin(), limit.end()) < 0 ? -1 : Median(limit);
  Put(out_, " %s | %s |\n", Figure(limit, w).c_str(), Cell(Ratio(j, l), w, 2).c_str());
  return {row.Id, row.Title, j, l, best, row.Ceiling};
}

// A whole session's row: each program's total, joinkit's limit and ratio.
void Reporter::TotalRow(const char* title, const std::vector<Run>* const* runs, double* joinkit, double* limit) {
  const int w = kColumnWidth;
  Put(out_, "| %-50s |", title);
  for (size_t p = 0; p < kProgramCount; ++p) Put(out_, " %s |", Figure(runs[p] ? Totals(*runs[p]) : std::vector<double>{}, w).c_str());
  *joinkit = Median(Totals(*runs[0]));
  const auto limits = LimitTotals(*runs[0]);
  *limit = Median(limits);
  Put(out_, " %s | %s |\n", Figure(limits, w).c_str(), Cell(Ratio(*joinkit, *limit), w, 3).c_str());
}

ByteFigures Reporter::ByteTable() {
  const int w = kColumnWidth;
  Put(out_, "\n### Bytes sent to the terminal per step\n\n(80x25, TERM=xterm-256color, LANG=C.UTF-8; %d run%s,\n"
            "median and the range where runs differ; limit: the cheapest proven bytes for joinkit's change)\n\n",
      results_.Rounds, results_.Rounds == 1 ? "" : "s");
  Put(out_, "| %-50s | %*s | %*s | %*s | %*s | %*s |\n", "step", w, "joinkit", w, "dialog", w, "whiptail", w, "limit", w,
      "joinkit/limit");
  Put(out_, "|%s|%s:|%s:|%s:|%s:|%s:|\n", Rule(52).c_str(), Rule(w + 1).c_str(), Rule(w + 1).c_str(), Rule(w + 1).c_str(),
      Rule(w + 1).c_str(), Rule(w + 1).c_str());
  ByteFigures figures;
  for (const Row& row : kRows) figures.Rows.push_back(ByteRow(row));
  const std::vector<Run>* session[kProgramCount] = {&Main(0), &Main(1), &Main(2)};
  TotalRow("whole session", session, &figures.SessionJoinkit, &figures.SessionLimit);
  if (!results_.SuiteRuns("monochrome", 0).empty()) {
    const std::vector<Run>* mono[kProgramCount] = {&results_.SuiteRuns("monochrome", 0), nullptr, nullptr};
    TotalRow("whole session, NO_COLOR=1", mono, &figures.MonochromeJoinkit, &figures.MonochromeLimit);
  }
  if (!results_.SuiteRuns("session-80x24", 0).empty()) {
    const std::vector<Run>* small[kProgramCount] = {&results_.SuiteRuns("session-80x24", 0), nullptr, nullptr};
    TotalRow("whole session at 80x24, through the view", small, &figures.SmallJoinkit, &figures.SmallLimit);
  }
  return figures;
}

void Reporter::TerminalTable() {
  if (results_.Terminals.empty()) return;
  Put(out_, "\n### The main screen on each terminal tried\n\n(bytes of the about page and of the main screen, each "
            "terminal answering as it did; TERM its own where\nterminfo here has it, else xterm-256color)\n\n");
  Put(out_, "| %-22s | %-12s | %-21s | %10s | %11s |\n|%s|%s|%s|%s:|%s:|\n", "terminal", "row", "TERM", "about page",
      "main screen", Rule(24).c_str(), Rule(14).c_str(), Rule(23).c_str(), Rule(11).c_str(), Rule(12).c_str());
  for (const TerminalLine& t : results_.Terminals)
    Put(out_, "| %-22s | %-12s | %-21s | %s | %s |\n", t.Name.c_str(), t.Row.c_str(), t.Term.c_str(),
        Cell(t.About, 10).c_str(), Cell(t.Main, 11).c_str());
}

void Reporter::Times() {
  const int w = kColumnWidth;
  const auto& idles = results_.Idles;
  const std::vector<Run>* columns[] = {&Main(0), &results_.FloorRuns, &Main(1), &Main(2)};
  const bool ran[] = {true, !results_.FloorRuns.empty(), results_.Ran[1], results_.Ran[2]};
  const int idleOf[] = {0, -1, 1, 2};  // the floor has no idle run
  Put(out_, "\n### Times, CPU and memory\n\n(medians over the runs; key latency over every typed character; the floor: "
            "bench/replay_floor.cpp\nreplaying joinkit's bytes, a read and a write a key)\n\n");
  Put(out_, "| %-50s | %*s | %*s | %*s | %*s |\n", "measure", w, "joinkit", w, "floor", w, "dialog", w, "whiptail");
  Put(out_, "|%s|%s:|%s:|%s:|%s:|\n", Rule(52).c_str(), Rule(w + 1).c_str(), Rule(w + 1).c_str(), Rule(w + 1).c_str(),
      Rule(w + 1).c_str());
  auto line = [&](const std::string& title, auto figure) {
    Put(out_, "| %-50s |", title.c_str());
    for (size_t c = 0; c < 4; ++c) Put(out_, " %s |", ran[c] ? figure(c).c_str() : Cell(-1, w).c_str());
    Put(out_, "\n");
  };
  auto runFigure = [&](size_t c, auto pick, int decimals = -1) {
    return Figure(Gather(*columns[c], [&](const Run& r) { return std::vector{pick(r)}; }), w, decimals);
  };
  auto idle = [&](size_t c, double Idle::*which, int decimals) {
    return idleOf[c] < 0 ? Cell(-1, w) : Cell(idles[static_cast<size_t>(idleOf[c])].*which, w, decimals);
  };
  const auto keyMs = [](const Run& r) { return r.KeyMs; };
  const auto escMs = [](const Run& r) { return r.EscMs; };
  line("time to first output (ms)", [&](size_t c) { return runFigure(c, [](const Run& r) { return r.FirstOutputMs; }, 1); });
  line("key to its output, median (ms)", [&](size_t c) { return Cell(Median(Gather(*columns[c], keyMs)), w, 2); });
  line("key to its output, slowest (ms)", [&](size_t c) { return Cell(Max(Gather(*columns[c], keyMs)), w, 2); });
  const Program* const programs[] = {&results_.Suites[0].Programs[0], &results_.Suites[0].Programs[0],
                                     results_.Ran[1] ? &results_.Suites[0].Programs[1] : nullptr,
                                     results_.Ran[2] ? &results_.Suites[0].Programs[2] : nullptr};
  line("slowest step but Esc, median over the rounds (ms)",
       [&](size_t c) { return Cell(SlowestStep(*programs[c], *columns[c]).Ms, w, 2); });
  line("Esc to its effect, no ESCDELAY (ms)", [&](size_t c) { return Cell(Median(Gather(*columns[c], escMs)), w, 1); });
  line(std::string("Esc to its effect, ESCDELAY=") + kEscDelay + " (ms)", [&](size_t c) {
    return idleOf[c] < 0 ? Cell(-1, w) : Cell(Median(Gather(results_.SuiteRuns("escdelay", idleOf[c]), escMs)), w, 1);
  });
  line("final screen of the held keys at 960 B/s (ms)", [&](size_t c) {
    return idleOf[c] < 0 ? Cell(-1, w) : Figure(PerRun(results_.RowRuns("held", idleOf[c]), "held", &Run::RowMs), w, 0);
  });
  line("CPU time per session (ms)", [&](size_t c) { return runFigure(c, [](const Run& r) { return r.CpuMs; }, 1); });
  const InstructionCount& count = results_.Instructions;
  const double counted[] = {count.Joinkit, count.Floor, count.Dialog, -1};
  line("instructions per session (millions, " + (count.Tool.empty() ? std::string("no counter") : count.Tool) + ")",
       [&](size_t c) { return Cell(counted[c] < 0 ? -1 : counted[c] / 1e6, w, 1); });
  line("peak memory, largest resident size (KiB)", [&](size_t c) { return runFigure(c, [](const Run& r) { return r.PeakKiB; }); });
  line("idle CPU at the about page (% of a core)", [&](size_t c) { return idle(c, &Idle::AboutPercent, 3); });
  line("idle CPU at a field prompt (% of a core)", [&](size_t c) { return idle(c, &Idle::PromptPercent, 3); });
  line("bytes sent while idle", [&](size_t c) { return idle(c, &Idle::IdleBytes, 0); });
  line("hangup to exit (ms)", [&](size_t c) { return idle(c, &Idle::HangupMs, 1); });
  line("exit status after hangup", [&](size_t c) {
    return idleOf[c] < 0 ? Cell(-1, w) : Cell(idles[static_cast<size_t>(idleOf[c])].HangupStatus, w);
  });
  line("exit status of the session", [&](size_t c) { return runFigure(c, [](const Run& r) { return static_cast<double>(r.Status); }); });
}

// The CPU of each round's sessions, and joinkit's over each of the others
// within the round; the median and the range of those ratios last.
void Reporter::CpuRounds() {
  const int w = 9;
  const std::vector<Run>* others[] = {&results_.FloorRuns, &Main(1), &Main(2)};
  Put(out_, "\n### CPU per session, round by round\n\n(ms of CPU, `wait4`'s user and system time; each round runs "
            "joinkit, the floor, dialog and\nwhiptail in turn; the ratios are joinkit's over each within the round)\n\n");
  Put(out_, "| %-7s | %*s | %*s | %*s | %*s | %16s | %16s | %16s |\n|%s|%s:|%s:|%s:|%s:|%s:|%s:|%s:|\n", "round", w, "joinkit",
      w, "floor", w, "dialog", w, "whiptail", "over the floor", "over dialog", "over whiptail", Rule(9).c_str(),
      Rule(w + 1).c_str(), Rule(w + 1).c_str(), Rule(w + 1).c_str(), Rule(w + 1).c_str(), Rule(17).c_str(),
      Rule(17).c_str(), Rule(17).c_str());
  const std::vector<Run>& joinkit = Main(0);
  auto cpu = [](const std::vector<Run>& runs, size_t r) { return r < runs.size() ? runs[r].CpuMs : -1; };
  for (size_t r = 0; r < joinkit.size(); ++r) {
    Put(out_, "| %-7zu | %s |", r + 1, Cell(joinkit[r].CpuMs, w, 1).c_str());
    for (const auto* o : others) Put(out_, " %s |", Cell(cpu(*o, r), w, 1).c_str());
    for (const auto* o : others) Put(out_, " %16s |", Cell(Ratio(joinkit[r].CpuMs, cpu(*o, r)), 0, 2).c_str());
    Put(out_, "\n");
  }
  Put(out_, "| %-7s | %s |", "median", Figure(Gather(joinkit, [](const Run& r) { return std::vector{r.CpuMs}; }), w, 1).c_str());
  for (const auto* o : others)
    Put(out_, " %s |", Figure(Gather(*o, [](const Run& r) { return std::vector{r.CpuMs}; }), w, 1).c_str());
  for (size_t i = 0; i < 3; ++i) Put(out_, " %16s |", Figure(CpuRatios(joinkit, *others[i]), 0, 2).c_str());
  Put(out_, "\n");
}

void Reporter::Goal(const std::string& what, const std::string& figure, bool met) {
  Put(out_, "| %-70s | %16s | %-4s |\n", what.c_str(), figure.c_str(), met ? "yes" : "no");
}

// The goals of each row; a row is listed only where it misses.
void Reporter::RowGoals(const RowFigures& r) {
  const std::vector<std::string> growth = {"paste", "held", "resizes"};
  const bool isGrowth = std::find(growth.begin(), growth.end(), r.Row) != growth.end();
  const double most = r.Row == "about" || r.Row == "resizes-80x24" ? 1.03 : 1.1;
  if (r.Limit > 0 && !isGrowth && r.Joinkit / r.Limit > most)
    Goal(r.Title + ": at most " + Cell(most, 0, 2) + " times the limit", Cell(r.Joinkit / r.Limit, 0, 3), false);
  if (r.Joinkit > r.Ceiling)
    Goal(r.Title + ": not above its bytes before moves were priced", Cell(r.Joinkit, 0) + " > " + Cell(r.Ceiling, 0),
         false);
  if (r.BestPeer >= 0 && r.Joinkit > r.BestPeer)
    Goal(r.Title + ": not above the best peer", Cell(r.Joinkit, 0) + " > " + Cell(r.BestPeer, 0), false);
  if (isGrowth)
    Goal(r.Title + ": within 2 times the limit", Cell(Ratio(r.Joinkit, r.Limit), 0, 2),
         Ratio(r.Joinkit, r.Limit) >= 0 && Ratio(r.Joinkit, r.Limit) <= 2);
  if (r.Row == "scrolled" || r.Row == "insert")
    Goal(r.Title + ": within 20 B", Cell(r.Joinkit, 0) + " B", r.Joinkit >= 0 && r.Joinkit <= 20);
}

void Reporter::Goals(const ByteFigures& bytes) {
  Put(out_, "\n### Goals\n\n(a step is listed only where it misses)\n\n| %-70s | %16s | %-4s |\n|%s|%s:|%s|\n", "goal",
      "figure", "met", Rule(72).c_str(), Rule(17).c_str(), Rule(6).c_str());
  const double session = Ratio(bytes.SessionJoinkit, bytes.SessionLimit);
  Goal("whole session within 1.01 times the limit", Cell(session, 0, 3), session >= 0 && session <= 1.01);
  if (bytes.MonochromeLimit > 0) {
    const double mono = Ratio(bytes.MonochromeJoinkit, bytes.MonochromeLimit);
    Goal("whole session under NO_COLOR=1 within 1.01 times its limit", Cell(mono, 0, 3), mono >= 0 && mono <= 1.01);
  }
  if (bytes.SmallLimit > 0) {
    const double small = Ratio(bytes.SmallJoinkit, bytes.SmallLimit);
    Goal("whole session at 80x24 within 1.03 times its limit", Cell(small, 0, 3), small >= 0 && small <= 1.03);
  }
  for (const RowFigures& r : bytes.Rows) RowGoals(r);
  // A median of per-round ratios with its range, against a goal of at most.
  auto ratioGoal = [&](const std::string& what, const std::vector<double>& ratios, double most) {
    Goal(what, Figure(ratios, 0, 2), !ratios.empty() && Median(ratios) <= most);
  };
  if (results_.Ran[1]) ratioGoal("CPU per session at most 0.7 times dialog's, round by round", CpuRatios(Main(0), Main(1)), 0.7);
  if (!results_.FloorRuns.empty())
    ratioGoal("CPU per session at most 1.5 times the replay floor's, round by round",
              CpuRatios(Main(0), results_.FloorRuns), 1.5);
  if (results_.Instructions.Joinkit >= 0)
    Goal("instructions per session at most 15 M (" + results_.Instructions.Tool + ")",
         Cell(results_.Instructions.Joinkit / 1e6, 0, 1) + " M", results_.Instructions.Joinkit <= 15e6);
  const SlowestKey slowest = SlowestStep(results_.Suites[0].Programs[0], Main(0));
  Goal("every key but Esc answered within 0.5 ms (slowest: " + slowest.Step + ")", Cell(slowest.Ms, 0, 2) + " ms",
       slowest.Ms >= 0 && slowest.Ms <= 0.5);
  const double heldMs = Median(PerRun(results_.RowRuns("held", 0), "held", &Run::RowMs));
  Goal("final screen of 15 held keys at 9,600 baud within 0.2 s", Cell(heldMs, 0, 0) + " ms", heldMs >= 0 && heldMs <= 200);
  const double escMs = Median(Gather(results_.SuiteRuns("escdelay", 0), [](const Run& r) { return r.EscMs; }));
  const double escDelay = std::atof(kEscDelay);
  Goal(std::string("Esc as ESCDELAY=") + kEscDelay + " sets it (within 5 ms)", Cell(escMs, 0, 1) + " ms",
       escMs >= escDelay && escMs <= escDelay + 5);
  const double keyMs = Median(Gather(Main(0), [](const Run& r) { return r.KeyMs; }));
  Goal("key to output under 1 ms median", Cell(keyMs, 0, 2) + " ms", keyMs >= 0 && keyMs < 1);
}

// The frame check, the steps where joinkit beat the limit, and the notes.
void Reporter::Notes(const std::string& techniqueNote) {
  const FrameCheck& frames = results_.Frames;
  if (frames.Frames > 0)
    Put(out_, "\nThe search against joinkit's frame writer (all its options on) on %d random frames: %ld bytes from\n"
              "the writer, %ld from the limit; the writer sent fewer on %d frames%s%s.\n",
        frames.Frames, frames.WriterBytes, frames.LimitBytes, frames.WriterBelow, frames.FirstProblem.empty() ? "" : "; first: ",
        frames.FirstProblem.c_str());
  std::vector<std::string> below;
  for (size_t s = 0; s < results_.Suites.size(); ++s)
    for (const Run& r : results_.Runs[s][0])
      for (const std::string& b : r.Below) below.push_back(results_.Suites[s].Name + ", " + b);
  std::sort(below.begin(), below.end());
  below.erase(std::unique(below.begin(), below.end()), below.end());
  if (!below.empty()) {
    Put(out_, "\nSteps where joinkit sent fewer bytes than the limit (a trick the search misses):");
    for (const std::string& b : below) Put(out_, " %s;", b.c_str());
    Put(out_, "\n");
  }
  if (!techniqueNote.empty()) Put(out_, "\nnote: %s\n", techniqueNote.c_str());
  for (const Run& r : results_.FloorRuns)
    if (!results_.Runs[0][0].empty() && r.TotalBytes != results_.Runs[0][0].front().TotalBytes) {
      Put(out_, "note: the floor sent %.0f bytes where joinkit sent %.0f\n", r.TotalBytes,
          results_.Runs[0][0].front().TotalBytes);
      break;
    }
  for (size_t s = 0; s < results_.Suites.size(); ++s)
    for (size_t p = 0; p < kProgramCount; ++p)
      for (const Run& r : results_.Runs[s][p])
        if (!r.Note.empty()) {
          Put(out_, "note: %s, %s %s\n", results_.Suites[s].Name.c_str(), kPrograms[p], r.Note.c_str());
          break;
        }
}

}  // namespace

const std::vector<Run>& Results::RowRuns(const std::string& row, size_t p) const {
  for (size_t s = 0; s < Suites.size(); ++s)
    for (const Run& r : Runs[s][p])
      if (r.RowBytes.count(row)) return Runs[s][p];
  return Runs[0][p];
}

const std::vector<Run>& Results::SuiteRuns(const std::string& suite, size_t p) const {
  static const std::vector<Run> none;
  for (size_t s = 0; s < Suites.size(); ++s)
    if (Suites[s].Name == suite && p < Runs[s].size()) return Runs[s][p];
  return none;
}

std::string Report(const Results& results, const std::string& techniqueNote) {
  std::string out;
  Reporter report(results, out);
  report.Heading();
  const ByteFigures bytes = report.ByteTable();
  report.TerminalTable();
  report.Times();
  report.CpuRounds();
  report.Goals(bytes);
  report.Notes(techniqueNote);
  return out;
}
