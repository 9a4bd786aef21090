#include "session_run.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/fresh_directory.h"
#include "support/pty_program.h"
#include "support/terminal_emulator.h"

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string CoresAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "?";
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (CPU_COUNT(&set) == online) return "all " + std::to_string(online);
  std::string cores;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &set)) continue;
    int last = c;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    cores += (cores.empty() ? "" : ",") + std::to_string(c) + (last > c ? "-" + std::to_string(last) : "");
    c = last;
  }
  return cores + " of " + std::to_string(online);
}

namespace {

// An xterm's answers to the queries a program may send at start.
PtyOptions XtermOptions(const Program& program) {
  PtyOptions o;
  o.Environment = program.Environment;
  o.Columns = program.Size.Columns;
  o.Rows = program.Size.Rows;
  o.Answers = {{"\x1b[>q", "\x1bP>|XTerm(390)\x1b\\"},
               {"\x1b[>c", "\x1b[>41;390;0c"},
               {"\x1b[?2026$p", "\x1b[?2026;0$y"},
               {"\x1b[c", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
               // The cursor's place after joinkit's width probe: one box glyph
               // written from the first column of row 2, one cell wide.
               {"\x1b[6n", "\x1b[2;2R"}};
  return o;
}

// Queries and other sequences with a private marker other than '?' leave
// the screen alone, as does asking for the cursor's place (CSI 6 n); the
// test terminal need not see them.
std::string WithoutQueries(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes.compare(i, 4, "\x1b[6n") == 0) {
      i += 3;
      continue;
    }
    if (bytes[i] == '\x1b' && i + 2 < bytes.size() && bytes[i + 1] == '[' &&
        (bytes[i + 2] == '>' || bytes[i + 2] == '<' || bytes[i + 2] == '=')) {
      size_t k = i + 3;
      while (k < bytes.size() && !(bytes[k] >= 0x40 && bytes[k] <= 0x7E)) ++k;
      i = k;
      continue;
    }
    out += bytes[i];
  }
  return out;
}

// The bytes of the questions a program asks the terminal: primary and
// secondary attributes (CSI c, CSI > c), the version (CSI > q), a mode's
// state (CSI ? Pm $ p), a setting (DCS $ q ... ST) and the cursor's place
// (CSI 6 n). They change nothing on the screen, so the search never sends
// them, but no program can learn what the terminal is without them: the
// limit counts the ones the program asks as its own.
size_t QueryBytes(const std::string& bytes) {
  size_t total = 0;
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b') continue;
    size_t end = std::string::npos;
    if (bytes[i + 1] == 'P' && i + 3 < bytes.size() && bytes[i + 2] == '$' && bytes[i + 3] == 'q') {
      const size_t st = bytes.find("\x1b\\", i + 4);
      if (st != std::string::npos) end = st + 2;
    } else if (bytes[i + 1] == '[') {
      size_t k = i + 2;
      while (k < bytes.size() && !(bytes[k] >= 0x40 && bytes[k] <= 0x7E)) ++k;
      if (k >= bytes.size()) break;
      const std::string body = bytes.substr(i + 2, k - i - 2);
      const char final = bytes[k];
      const bool asks = (final == 'c' && (body.empty() || body == "0" || body == ">" || body == ">0")) ||
                        (final == 'q' && body == ">") || (final == 'p' && !body.empty() && body[0] == '?' && body.back() == '$') ||
                        (final == 'n' && (body == "6" || body == "?6"));
      if (asks) end = k + 1;
    }
    if (end == std::string::npos) continue;
    total += end - i;
    i = end - 1;
  }
  return total;
}

std::string Visible(const std::string& b) {
  std::string out;
  for (unsigned char c : b) {
    if (c == 0x1b) out += "\\e";
    else if (c < 0x20) out += "^" + std::string(1, static_cast<char>(c + 64));
    else out += static_cast<char>(c);
  }
  return out.size() > 400 ? out.substr(0, 400) + "..." : out;
}

// The largest resident size any process of the program's tree has had so
// far. wait4's maximum would also count the benchmark's own pages, which the
// child holds from the fork until it runs the program.
double TreePeakKiB(pid_t root) {
  double best = 0;
  std::vector<pid_t> todo = {root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) best = std::max(best, std::atof(line.c_str() + 6));
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; children >> child;) todo.push_back(child);
  }
  return best;
}

StepOutput Perform(PtySession& pty, const Program& program, const Step& step, const Settle& settle) {
  Settle s = settle;
  if (step.Key == "Esc") s.FirstByteCapMs = std::max(s.FirstByteCapMs, 2500);  // Esc-delay waits
  switch (step.What) {
    case Action::First:
      return pty.WaitForFirstFrame(s);
    case Action::Key:
      return pty.Type(step.Key, s);
    case Action::Paste: {
      // xterm brackets a paste where the program asked for it.
      const std::string& shown = pty.Output();
      const size_t on = shown.rfind("\x1b[?2004h"), off = shown.rfind("\x1b[?2004l");
      const bool bracketed = on != std::string::npos && (off == std::string::npos || off < on);
      const auto from = Clock::now();
      pty.Send(bracketed ? "\x1b[200~" + step.Key + "\x1b[201~" : step.Key);
      return pty.Await(s, from);
    }
    case Action::Held: {
      std::string keys;
      for (int k = 0; k < step.Count; ++k) keys += pty.KeyBytes(step.Key);
      s.TotalCapMs = 20000;
      pty.ThrottleOutput(kLineBytesPerSecond);
      const auto from = Clock::now();
      pty.Send(keys);
      StepOutput out = pty.Await(s, from);
      pty.ThrottleOutput(0);
      return out;
    }
    case Action::Resizes: {
      const auto from = Clock::now();
      for (int k = 1; k <= step.Count; ++k) {
        // Odd ones to the other size, even ones back: the burst ends where it began.
        const TerminalSize& size = k % 2 ? program.BurstTo : program.Size;
        pty.Resize(size.Columns, size.Rows);
        std::this_thread::sleep_for(std::chrono::milliseconds(kResizeGapMs));
      }
      return pty.Await(s, from);
    }
  }
  return {};
}

// Follows the terminal through a run's bytes and sets each step's bytes
// beside its limit.
class LimitLedger {
 public:
  LimitLedger(const Limits& limits, Run& run) : limits_(limits), run_(run) {
    if (limits.Writer) screen_.emplace(limits.Caps->BackColorErase);
  }
  void Account(const Step& step, const std::string& bytes);

 private:
  const LimitResult& LimitOf(const LimitStep& step);

  const Limits& limits_;
  Run& run_;
  std::optional<TerminalEmulator> screen_;  // none where no limit is searched
  TerminalModes modes_;
  std::string history_;
};

void LimitLedger::Account(const Step& step, const std::string& bytes) {
  if (!screen_) return;
  const TerminalEmulator before = *screen_;
  const TerminalModes modesBefore = modes_;
  const std::string shown = WithoutQueries(bytes);
  screen_->Feed(shown);
  modes_.Feed(shown);
  if (!screen_->Unknown.empty()) {
    run_.LimitFailures.push_back("the test terminal did not know what joinkit sent: " + screen_->Unknown);
    screen_->Unknown.clear();
  }
  history_ += bytes;
  const LimitResult& limit = LimitOf({&before, &*screen_, modesBefore, modes_, step.What == Action::Resizes});
  const std::string name = step.Row.empty() ? step.Key : step.Row;
  if (limits_.ShowBytes && !step.Row.empty())
    std::fprintf(stderr, "%s: program %zu %s\n   limit %zu %s\n", step.Row.c_str(), bytes.size(), Visible(bytes).c_str(),
                 limit.Bytes.size(), Visible(limit.Bytes).c_str());
  if (!limit.Proven) run_.LimitFailures.push_back(name + ": " + limit.Failure);
  const size_t least = limit.Bytes.size() + QueryBytes(bytes);
  const double cost = limit.Proven ? static_cast<double>(least) : -1;
  if (limit.Proven && bytes.size() < least)
    run_.Below.push_back(name + " (" + std::to_string(bytes.size()) + " < " + std::to_string(least) + ")");
  run_.LimitTotal += limit.Proven ? cost : 0;
  if (!step.Row.empty()) run_.RowLimit[step.Row].push_back(cost);
}

// Searched once for each history of bytes, across the runs.
const LimitResult& LimitLedger::LimitOf(const LimitStep& step) {
  const std::pair<size_t, bool> key{std::hash<std::string>{}(history_), step.CellsUnknown};
  auto known = limits_.Known->find(key);
  if (known == limits_.Known->end()) known = limits_.Known->emplace(key, limits_.Writer->Step(step)).first;
  return known->second;
}

// A step's bytes and times in the run's figures.
void Record(Run& run, const Step& step, const StepOutput& out) {
  run.StepBytes.push_back(out.Bytes);
  run.StepMs.push_back(out.FirstByteMs);
  if (step.What == Action::First) run.FirstOutputMs = out.FirstByteMs;
  run.TotalBytes += static_cast<double>(out.Bytes.size());
  if (!step.Row.empty()) {
    run.RowBytes[step.Row].push_back(static_cast<double>(out.Bytes.size()));
    run.RowMs[step.Row].push_back(out.LastByteMs);
  }
  if (step.Key == "Esc" && step.What == Action::Key && out.FirstByteMs >= 0) run.EscMs.push_back(out.FirstByteMs);
  if (step.Row == "type" && out.FirstByteMs >= 0) run.KeyMs.push_back(out.FirstByteMs);
}

double IdlePercent(PtySession& pty, double seconds, double& bytes) {
  const double before = pty.CpuSeconds();
  const auto from = Clock::now();
  const StepOutput out = pty.Collect(static_cast<int>(seconds * 1000));
  const double wall = MsBetween(from, Clock::now()) / 1e3;
  bytes += static_cast<double>(out.Bytes.size());
  if (out.Exited) return -1;
  return 100.0 * (pty.CpuSeconds() - before) / wall;
}

Run RunWith(const Program& program, const PtyOptions& options, const Settle& settle, const Limits& limits) {
  PtyProgram session(options, "joinkit-bench");
  PtySession& pty = session.Pty();
  Run run;
  if (!pty.Start(program.Argv)) {
    run.Note = "could not start";
    return run;
  }
  LimitLedger ledger(limits, run);
  for (const Step& step : program.Steps) {
    const StepOutput out = Perform(pty, program, step, settle);
    run.PeakKiB = std::max(run.PeakKiB, TreePeakKiB(pty.Pid()));
    Record(run, step, out);
    ledger.Account(step, out.Bytes);
    ++run.StepsDone;
    if (out.Exited) break;
  }
  // Whatever the program still writes on its way out belongs to the session.
  while (pty.Running()) {
    const StepOutput more = pty.Collect(200);
    if (more.Exited || more.Bytes.empty()) break;
  }
  run.Status = pty.Finish(3000);
  const size_t stepBytes = static_cast<size_t>(run.TotalBytes);
  const std::string rest = pty.Output().substr(std::min(stepBytes, pty.Output().size()));
  run.TotalBytes += static_cast<double>(rest.size());
  if (!rest.empty()) ledger.Account(Step{"", Action::Key, "(after the last key)", 0}, rest);
  if (!run.StepBytes.empty()) run.StepBytes.back() += rest;
  const rusage& u = pty.Usage();
  run.CpuMs = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  if (run.StepsDone < program.Steps.size())
    run.Note = "ended after " + std::to_string(run.StepsDone) + " of " + std::to_string(program.Steps.size()) + " steps";
  return run;
}

// The floor's terminal answers nothing: its first step already holds
// joinkit's queries, and an answer would read as a key.
PtyOptions FloorOptions(const Program& joinkit) {
  PtyOptions o;
  o.Environment = joinkit.Environment;
  return o;
}

// The floor's program: joinkit's keys, answered from a file of joinkit's
// step bytes in dir.
Program FloorProgram(const std::string& floorBinary, const Program& joinkit, const Run& joinkitRun,
                     const FreshDirectory& dir) {
  const std::string file = dir.Path() + "/steps";
  std::ofstream out(file, std::ios::binary);
  for (const std::string& bytes : joinkitRun.StepBytes) out << bytes.size() << '\n' << bytes;
  Program floor{"floor", ThroughShell({floorBinary, file}), {}};
  floor.Steps.assign(joinkit.Steps.begin(), joinkit.Steps.begin() + static_cast<long>(joinkitRun.StepBytes.size()));
  floor.Environment = joinkit.Environment;
  return floor;
}

bool PerfCountsInstructions() {
  if (!OnPath("perf")) return false;
  FreshDirectory dir("joinkit-bench-perf");
  const std::string file = dir.Path() + "/count";
  if (std::system(("perf stat -x, -e instructions:u -o " + file + " true >/dev/null 2>&1").c_str()) != 0) return false;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (line.find("instructions") != std::string::npos) return !line.empty() && line[0] >= '0' && line[0] <= '9';
  return false;
}

double Counted(const Program& program, const PtyOptions& options, const std::string& tool, const Settle& settle) {
  FreshDirectory dir("joinkit-bench-count");
  const std::string file = dir.Path() + "/count";
  Program counted = program;
  std::vector<std::string> prefix =
      tool == "perf" ? std::vector<std::string>{"perf", "stat", "-x,", "-e", "instructions:u", "-o", file}
                     : std::vector<std::string>{"valgrind", "--tool=callgrind", "--callgrind-out-file=" + file};
  // After ThroughShell's four words: sh -c script sh.
  counted.Argv.insert(counted.Argv.begin() + 4, prefix.begin(), prefix.end());
  RunWith(counted, options, settle, Limits{});
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (tool == "perf" && line.find("instructions") != std::string::npos) return std::atof(line.c_str());
    if (tool != "perf" && line.rfind("totals:", 0) == 0) return std::atof(line.c_str() + 7);
  }
  return -1;
}

}  // namespace

Run RunSession(const Program& program, const Settle& settle, const Limits& limits) {
  return RunWith(program, XtermOptions(program), settle, limits);
}

// Leaves the program waiting at a prompt, then hangs the terminal up and
// times how long the program takes to notice.
Idle RunIdle(const Program& program, const Settle& settle, double seconds) {
  PtyProgram session(XtermOptions(program), "joinkit-bench");
  PtySession& pty = session.Pty();
  Idle idle;
  if (!pty.Start(program.Argv)) return idle;
  for (const Step& step : program.Steps) {
    const StepOutput out = Perform(pty, program, step, settle);
    if (out.Exited) return idle;
    if (step.Row == "about" && program.Name == "joinkit") idle.AboutPercent = IdlePercent(pty, seconds, idle.IdleBytes);
    if (step.Row == program.IdleRow) break;
  }
  idle.PromptPercent = IdlePercent(pty, seconds, idle.IdleBytes);
  const auto hangup = Clock::now();
  pty.HangUp();
  idle.HangupStatus = pty.Finish(5000);
  idle.HangupMs = MsBetween(hangup, pty.Ended());
  return idle;
}

Run RunFloor(const std::string& floorBinary, const Program& joinkit, const Run& joinkitRun, const Settle& settle) {
  FreshDirectory dir("joinkit-bench-floor");
  return RunWith(FloorProgram(floorBinary, joinkit, joinkitRun, dir), FloorOptions(joinkit), settle, Limits{});
}

std::string InstructionCounter() {
  return PerfCountsInstructions() ? "perf" : OnPath("valgrind") ? "callgrind" : "";
}

double CountedSession(const Program& program, const std::string& tool, const Settle& settle) {
  return Counted(program, XtermOptions(program), tool, settle);
}

double CountedFloor(const std::string& floorBinary, const Program& joinkit, const Run& joinkitRun,
                    const std::string& tool, const Settle& settle) {
  FreshDirectory dir("joinkit-bench-floor");
  return Counted(FloorProgram(floorBinary, joinkit, joinkitRun, dir), FloorOptions(joinkit), tool, settle);
}
