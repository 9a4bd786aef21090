// One sysop's session typed into the built joinkit in an 80x25 pseudo-terminal,
// and the same kinds of steps typed into dialog and whiptail: the bytes each
// step costs on the wire against the floor that the changed cells set, the
// latencies a person feels, CPU and memory per session, and the CPU used
// while waiting at a prompt.
//
//   joinkit_session_bench [--runs N] [--idle-seconds S] [--joinkit PATH] [--no-peers]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/headless.h"
#include "tests/support/pty_session.h"
#include "screen_floor.h"

namespace {

namespace fs = std::filesystem;

// The rows of the table, in the order a session meets them.
struct Row {
  const char* Id;
  const char* Title;
};
constexpr Row kRows[] = {
    {"about", "about page (first frame)"},
    {"main", "main screen with a form"},
    {"edit", "open a field for editing (Enter)"},
    {"type", "typed character at the end of a field"},
    {"left", "Left"},
    {"right", "Right"},
    {"backspace", "Backspace at the end"},
    {"home", "Home"},
    {"insert", "insert mid-field, 29 characters after it"},
    {"keep", "Enter keeps the edit"},
    {"down", "next field (Down)"},
    {"form", "first frame of a form"},
    {"mailer", "opening the mailer list"},
    {"page", "first question page"},
    {"question", "a question page (the next one)"},
    {"closing", "closing page (nine dots)"},
    {"exit", "last key to exit"},
};

struct Step {
  std::string Row;  // "" for steps that only lead to the next one
  std::string Key;  // "" for the first frame
};

struct Program {
  std::string Name;
  std::vector<std::string> Argv;
  std::vector<Step> Steps;
  std::string IdleRow;  // the step after which the idle measure waits
};

constexpr const char* kTypedName = "Alexandra Wellington-Smythe Jr";  // 30 characters

// The field steps every program goes through the same way.
void AddFieldSteps(std::vector<Step>& steps) {
  for (const char* c = kTypedName; *c; ++c) steps.push_back({"type", std::string(1, *c)});
  steps.push_back({"left", "Left"});
  steps.push_back({"right", "Right"});
  steps.push_back({"backspace", "Backspace"});
  steps.push_back({"home", "Home"});
  steps.push_back({"insert", "X"});
}

Program JoinkitProgram(const std::string& binary) {
  Program p{"joinkit", {binary}, {{"about", ""}, {"main", "Enter"}, {"edit", "Enter"}}, "edit"};
  AddFieldSteps(p.Steps);
  for (Step s : std::vector<Step>{{"keep", "Enter"},
                                  {"down", "Down"},
                                  {"form", "Esc"},
                                  {"mailer", "Esc"},
                                  {"page", "Esc"},
                                  {"question", "n"},
                                  {"", "n"},
                                  {"", "n"},
                                  {"closing", "n"},
                                  {"exit", "Esc"}})
    p.Steps.push_back(s);
  return p;
}

const std::string kAboutText =
    "Joinkit was written and is supported by Quillfeather Software.\n\n"
    "We would like to thank you for taking the time to view this information "
    "regarding Tavix. This program will assist you in creating your application "
    "for Tavix. You must complete this application and return it to your Area "
    "Coordinator.\n\n"
    "If there is not currently an area coordinator in your area please send your "
    "application to the Regional Coordinator.\n\n"
    "USA / Unlisted   - Dorian Vale       - 517:1/0\n"
    "Europe           - Henrik Lodde      - 517:2/0\n"
    "Canada           - Gail Ferrand      - 517:3/0\n"
    "Asia             - Kenji Arami       - 517:4/0\n\n"
    "The latest JOINKIT can be file requested from 517:1/0 as the magic name TAVIX.";

std::string QuestionText(int page) {
  return "Tavix network, page " + std::to_string(page) +
         " of 4.\n\nThe network is run by volunteers. Each hub carries the echo areas "
         "of its region and passes mail to the hosts above it. Hubs and hosts keep "
         "regular hours and answer the mail of the nodes below them.\n\n"
         "Some nodes carry games information; others give their users e-mail "
         "access through the network's gateway.\n\nWould you like to take part?";
}

const char* const kPersonalLabels[] = {"Your Full Name       :", "Street Address       :",
                                       "City, State          :", "Zip Code             :",
                                       "Birthday [optional]  :", "Voice Phone Number   :"};
const char* const kBbsLabels[] = {"BBS Name             :", "BBS Phone Number #1  :",
                                  "Modem Type       #1  :", "BBS Phone Number #2  :",
                                  "Modem Type       #2  :", "BBS Software/Version :",
                                  "BBS Start Date       :", "Fido Net Node Number :",
                                  "Internet Address     :"};

void AddDialogForm(std::vector<std::string>& argv, const char* title, const char* const* labels,
                   int count) {
  for (std::string a : {std::string("--and-widget"), std::string("--form"), std::string(title),
                        std::to_string(count + 6), std::string("78"), std::to_string(count)})
    argv.push_back(a);
  for (int i = 0; i < count; ++i)
    for (std::string a : {std::string(labels[i]), std::to_string(i + 1), std::string("1"),
                          std::string(""), std::to_string(i + 1), std::string("24"),
                          std::string("50"), std::string("255")})
      argv.push_back(a);
}

std::vector<std::string> MailerItems() {
  std::vector<std::string> items;
  for (int i = 1; i <= 19; ++i) {
    items.push_back(std::to_string(i));
    items.push_back(i == 19 ? "Unlisted" : "Mailer number " + std::to_string(i));
  }
  return items;
}

// After the field, a peer's session goes on the same way: the next field,
// the second form, the list, the four questions and the closing box.
void AddPeerTail(std::vector<Step>& steps) {
  for (Step s : std::vector<Step>{{"down", "Down"},
                                  {"form", "Enter"},
                                  {"mailer", "Enter"},
                                  {"page", "Enter"},
                                  {"question", "Enter"},
                                  {"", "Enter"},
                                  {"", "Enter"},
                                  {"closing", "Enter"},
                                  {"exit", "Esc"}})
    steps.push_back(s);
}

// dialog runs the whole session as one process with --and-widget: an about
// message box, the two forms, the mailer menu, four yes/no pages and a
// closing box. Its forms edit in place, so there is no Enter to open a field.
Program DialogProgram() {
  std::vector<std::string> argv = {"sh", "-c", "exec dialog \"$@\" 2>/dev/null", "sh",
                                   "--backtitle", "Joinkit", "--msgbox", kAboutText, "22", "78"};
  AddDialogForm(argv, "Personal Information", kPersonalLabels, 6);
  AddDialogForm(argv, "BBS Information", kBbsLabels, 9);
  for (std::string a : {"--and-widget", "--menu", "Front-end mailer", "24", "50", "19"})
    argv.push_back(a);
  for (const auto& item : MailerItems()) argv.push_back(item);
  for (int page = 1; page <= 4; ++page)
    for (std::string a : {std::string("--and-widget"), std::string("--yesno"), QuestionText(page),
                          std::string("20"), std::string("78")})
      argv.push_back(a);
  for (std::string a : {"--and-widget", "--msgbox", "Creating TAVIX.APP.........\n\nThank you!", "10", "50"})
    argv.push_back(a);
  Program p{"dialog", argv, {{"about", ""}, {"main", "Enter"}}, "main"};
  AddFieldSteps(p.Steps);
  AddPeerTail(p.Steps);
  return p;
}

// whiptail has one widget per process, so the session is a chain of them in a
// shell; an input box has one field, and Down takes it to the OK button.
Program WhiptailProgram() {
  std::string script =
      "whiptail --msgbox \"$1\" 22 78 && "
      "whiptail --inputbox 'Your Full Name' 10 78 2>/dev/null && "
      "whiptail --inputbox 'BBS Name' 10 78 2>/dev/null && "
      "whiptail --menu 'Front-end mailer' 24 50 17";
  for (int i = 1; i <= 19; ++i)
    script += " " + std::to_string(i) + (i == 19 ? " Unlisted" : " 'Mailer number " + std::to_string(i) + "'");
  script += " 2>/dev/null";
  for (int page = 1; page <= 4; ++page)
    script += " && whiptail --yesno \"$" + std::to_string(page + 1) + "\" 20 78";
  script += " && whiptail --msgbox 'Creating TAVIX.APP.........' 10 50";
  std::vector<std::string> argv = {"sh", "-c", script, "sh", kAboutText};
  for (int page = 1; page <= 4; ++page) argv.push_back(QuestionText(page));
  Program p{"whiptail", argv, {{"about", ""}, {"main", "Enter"}}, "main"};
  AddFieldSteps(p.Steps);
  AddPeerTail(p.Steps);
  return p;
}

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "joinkit-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Max(const std::vector<double>& v) { return v.empty() ? -1 : *std::max_element(v.begin(), v.end()); }

// What one run of a program's session gave.
struct Run {
  std::map<std::string, std::vector<double>> RowBytes;  // a row's steps in order
  double TotalBytes = 0;
  double FirstOutputMs = -1;
  std::vector<double> EscMs;
  std::vector<double> KeyMs;
  double CpuMs = 0;
  double PeakKiB = 0;
  int Status = -1;
  size_t StepsDone = 0;
  std::string Note;
};

Run RunSession(const Program& program, const Settle& settle) {
  TempDir dir;
  PtySession pty(program.Argv, dir.Path());
  Run run;
  for (const Step& step : program.Steps) {
    Settle s = settle;
    if (step.Key == "Esc") s.FirstByteCapMs = std::max(s.FirstByteCapMs, 2500);  // Esc-delay waits
    const StepOutput out = step.Key.empty() ? pty.WaitForFirstFrame(s) : pty.Type(step.Key, s);
    if (step.Key.empty()) run.FirstOutputMs = out.FirstByteMs;
    run.TotalBytes += static_cast<double>(out.Bytes.size());
    if (!step.Row.empty()) run.RowBytes[step.Row].push_back(static_cast<double>(out.Bytes.size()));
    if (step.Key == "Esc" && out.FirstByteMs >= 0) run.EscMs.push_back(out.FirstByteMs);
    if (step.Row == "type" && out.FirstByteMs >= 0) run.KeyMs.push_back(out.FirstByteMs);
    ++run.StepsDone;
    if (out.Exited) break;
  }
  // Whatever the program still writes on its way out belongs to the session.
  while (pty.Running()) {
    const StepOutput rest = pty.Collect(200);
    run.TotalBytes += static_cast<double>(rest.Bytes.size());
    if (rest.Exited || rest.Bytes.empty()) break;
  }
  run.Status = pty.Finish(3000);
  const rusage& u = pty.Usage();
  run.CpuMs = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  run.PeakKiB = static_cast<double>(u.ru_maxrss);
  if (run.StepsDone < program.Steps.size())
    run.Note = "ended after " + std::to_string(run.StepsDone) + " of " +
               std::to_string(program.Steps.size()) + " steps";
  return run;
}

struct Idle {
  double AboutPercent = -1;  // joinkit only: waiting at the about page
  double PromptPercent = -1;
  double IdleBytes = 0;
  double HangupMs = -1;
  int HangupStatus = -1;
};

double IdlePercent(PtySession& pty, double seconds, double& bytes) {
  const double before = pty.CpuSeconds();
  const auto from = Clock::now();
  const StepOutput out = pty.Collect(static_cast<int>(seconds * 1000));
  const double wall = MsBetween(from, Clock::now()) / 1e3;
  bytes += static_cast<double>(out.Bytes.size());
  if (out.Exited) return -1;
  return 100.0 * (pty.CpuSeconds() - before) / wall;
}

// Leaves the program waiting at a prompt, then hangs the terminal up and
// times how long the program takes to notice.
Idle RunIdle(const Program& program, const Settle& settle, double seconds) {
  TempDir dir;
  PtySession pty(program.Argv, dir.Path());
  Idle idle;
  for (const Step& step : program.Steps) {
    const StepOutput out = step.Key.empty() ? pty.WaitForFirstFrame(settle) : pty.Type(step.Key, settle);
    if (out.Exited) return idle;
    if (step.Row == "about" && program.Name == "joinkit")
      idle.AboutPercent = IdlePercent(pty, seconds, idle.IdleBytes);
    if (step.Row == program.IdleRow) break;
  }
  idle.PromptPercent = IdlePercent(pty, seconds, idle.IdleBytes);
  const auto hangup = Clock::now();
  pty.HangUp();
  idle.HangupStatus = pty.Finish(5000);
  idle.HangupMs = MsBetween(hangup, pty.Ended());
  return idle;
}

// The screens a person sees after each step: the same keys on the headless
// console, caught at every key read, and the last screen at the end.
std::vector<ScreenShot> HeadlessScreens(const Program& program) {
  std::vector<std::string> keys;
  for (const Step& step : program.Steps)
    if (!step.Key.empty()) keys.push_back(step.Key);
  std::vector<ScreenShot> shots;
  TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  try {
    HeadlessConsole console(keys);
    console.OnKeyRead = [&](size_t) { shots.push_back(TakeScreenShot(Console)); };
    std::string report;
    RunJoinkit(console, report);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "headless run: %s\n", e.what());
  }
  shots.push_back(TakeScreenShot(Console));
  fs::current_path(previous);
  return shots;
}

// A row's floor is the median over its steps; the session's is their sum.
struct Floors {
  std::map<std::string, std::vector<double>> Rows;
  std::map<std::string, std::vector<double>> Cells;  // changed cells of the row's steps
  double Total = 0;
  double CellsTotal = 0;
  bool Complete = true;
};

Floors FloorsOf(const Program& program, const std::vector<ScreenShot>& shots, bool shortcuts) {
  Floors f;
  ScreenShot last = BlankScreen();
  for (size_t i = 0; i < program.Steps.size(); ++i) {
    if (i >= shots.size()) {
      f.Complete = false;
      break;
    }
    const FloorCost cost = FloorBytes(last, shots[i], shortcuts);
    last = shots[i];
    f.Total += static_cast<double>(cost.Total);
    f.CellsTotal += static_cast<double>(cost.ChangedCells);
    if (program.Steps[i].Row.empty()) continue;
    f.Rows[program.Steps[i].Row].push_back(static_cast<double>(cost.Total));
    f.Cells[program.Steps[i].Row].push_back(static_cast<double>(cost.ChangedCells));
  }
  return f;
}

std::string Cell(double v, int width, const char* unit = "") {
  char buf[64];
  if (v < 0)
    std::snprintf(buf, sizeof buf, "%*s", width, "-");
  else if (v >= 100 || v == static_cast<long long>(v))
    std::snprintf(buf, sizeof buf, "%*.0f%s", width - static_cast<int>(std::string(unit).size()), v, unit);
  else
    std::snprintf(buf, sizeof buf, "%*.1f%s", width - static_cast<int>(std::string(unit).size()), v, unit);
  return buf;
}

// Idle use is far below one per cent, so it gets three decimals.
std::string Percent(double v, int width) {
  if (v < 0) return Cell(v, width);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.3f", width, v);
  return buf;
}

// A row's figure over the runs: the median of its steps in each run, shown
// as a range when the runs disagree.
std::string RowFigure(const std::vector<Run>& runs, const std::string& row, int width) {
  std::vector<double> per;
  for (const Run& r : runs) {
    auto it = r.RowBytes.find(row);
    if (it != r.RowBytes.end()) per.push_back(Median(it->second));
  }
  if (per.empty()) return Cell(-1, width);
  const auto [lo, hi] = std::minmax_element(per.begin(), per.end());
  if (*lo == *hi) return Cell(*lo, width);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f..%.0f", *lo, *hi);
  return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(std::string(buf).size()))), ' ') + buf;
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

struct Options {
  int Runs = 3;
  double IdleSeconds = 5;
  std::string Joinkit = JOINKIT_BINARY;
  bool Peers = true;
};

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
    else throw std::invalid_argument("unknown option " + a);
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\nusage: %s [--runs N] [--idle-seconds S] [--joinkit PATH] [--no-peers]\n",
                 e.what(), argv[0]);
    return 2;
  }
  if (access(options.Joinkit.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "joinkit binary not found: %s\n", options.Joinkit.c_str());
    return 2;
  }
  std::vector<Program> programs = {JoinkitProgram(options.Joinkit)};
  if (options.Peers) {
    if (OnPath("dialog")) programs.push_back(DialogProgram());
    else std::fprintf(stderr, "dialog is not installed (apt-get install dialog); its column stays empty\n");
    if (OnPath("whiptail")) programs.push_back(WhiptailProgram());
    else std::fprintf(stderr, "whiptail is not installed (apt-get install whiptail); its column stays empty\n");
  }

  const Settle settle;
  std::vector<std::vector<Run>> runs(programs.size());
  std::vector<Idle> idles(programs.size());
  for (size_t p = 0; p < programs.size(); ++p) {
    std::fprintf(stderr, "%s: %d sessions, then %.0f s idle...\n", programs[p].Name.c_str(),
                 options.Runs, options.IdleSeconds * (p == 0 ? 2 : 1));
    for (int r = 0; r < options.Runs; ++r) runs[p].push_back(RunSession(programs[p], settle));
    idles[p] = RunIdle(programs[p], settle, options.IdleSeconds);
  }

  const auto shots = HeadlessScreens(programs[0]);
  const Floors floors[] = {FloorsOf(programs[0], shots, false), FloorsOf(programs[0], shots, true)};

  const int w = 10;
  std::printf("\nBytes sent to the terminal per step (80x25, TERM=xterm-256color, LANG=C.UTF-8; %d runs)\n\n",
              options.Runs);
  std::printf("| %-42s |", "step");
  for (const Program& p : programs) std::printf(" %*s |", w, p.Name.c_str());
  std::printf(" %*s | %*s | %*s |\n|%s|", w, "floor", w + 4, "floor ECH/REP", w, "cells", std::string(44, '-').c_str());
  for (size_t i = 0; i <= programs.size(); ++i) std::printf("%s:|", std::string(w + 1, '-').c_str());
  std::printf("%s:|%s:|\n", std::string(w + 5, '-').c_str(), std::string(w + 1, '-').c_str());
  auto floorCell = [&](const std::map<std::string, std::vector<double>>& rows, const std::string& row, int width) {
    auto it = rows.find(row);
    return Cell(it == rows.end() ? -1 : Median(it->second), width);
  };
  for (const Row& row : kRows) {
    std::printf("| %-42s |", row.Title);
    for (size_t p = 0; p < programs.size(); ++p) std::printf(" %s |", RowFigure(runs[p], row.Id, w).c_str());
    std::printf(" %s | %s | %s |\n", floorCell(floors[0].Rows, row.Id, w).c_str(),
                floorCell(floors[1].Rows, row.Id, w + 4).c_str(), floorCell(floors[0].Cells, row.Id, w).c_str());
  }
  std::printf("| %-42s |", "whole session");
  for (size_t p = 0; p < programs.size(); ++p)
    std::printf(" %s |", Cell(Median(Gather(runs[p], [](const Run& r) { return std::vector{r.TotalBytes}; })), w).c_str());
  std::printf(" %s | %s | %s |\n", Cell(floors[0].Complete ? floors[0].Total : -1, w).c_str(),
              Cell(floors[1].Complete ? floors[1].Total : -1, w + 4).c_str(),
              Cell(floors[0].Complete ? floors[0].CellsTotal : -1, w).c_str());

  std::printf("\nTimes, CPU and memory (medians over the runs; key latency over every typed character)\n\n");
  std::printf("| %-42s |", "measure");
  for (const Program& p : programs) std::printf(" %*s |", w, p.Name.c_str());
  std::printf("\n|%s|", std::string(44, '-').c_str());
  for (size_t i = 0; i < programs.size(); ++i) std::printf("%s:|", std::string(w + 1, '-').c_str());
  std::printf("\n");
  auto line = [&](const char* title, auto figure) {
    std::printf("| %-42s |", title);
    for (size_t p = 0; p < programs.size(); ++p) std::printf(" %s |", figure(p).c_str());
    std::printf("\n");
  };
  auto median = [&](size_t p, auto pick) { return Median(Gather(runs[p], pick)); };
  line("time to first output (ms)", [&](size_t p) {
    return Cell(median(p, [](const Run& r) { return std::vector{r.FirstOutputMs}; }), w);
  });
  line("Esc to its effect (ms)", [&](size_t p) { return Cell(median(p, [](const Run& r) { return r.EscMs; }), w); });
  line("key to its output, median (ms)",
       [&](size_t p) { return Cell(median(p, [](const Run& r) { return r.KeyMs; }), w); });
  line("key to its output, slowest (ms)",
       [&](size_t p) { return Cell(Max(Gather(runs[p], [](const Run& r) { return r.KeyMs; })), w); });
  line("CPU time per session (ms)", [&](size_t p) {
    return Cell(median(p, [](const Run& r) { return std::vector{r.CpuMs}; }), w);
  });
  line("peak memory, max RSS (KiB)", [&](size_t p) {
    return Cell(median(p, [](const Run& r) { return std::vector{r.PeakKiB}; }), w);
  });
  line("idle CPU at the about page (% of a core)", [&](size_t p) { return Percent(idles[p].AboutPercent, w); });
  line("idle CPU at a field prompt (% of a core)", [&](size_t p) { return Percent(idles[p].PromptPercent, w); });
  line("bytes sent while idle", [&](size_t p) { return Cell(idles[p].IdleBytes, w); });
  line("hangup to exit (ms)", [&](size_t p) { return Cell(idles[p].HangupMs, w); });
  line("exit status after hangup", [&](size_t p) { return Cell(idles[p].HangupStatus, w); });
  line("exit status of the session", [&](size_t p) {
    return Cell(median(p, [](const Run& r) { return std::vector{static_cast<double>(r.Status)}; }), w);
  });

  for (size_t p = 0; p < programs.size(); ++p)
    for (const Run& r : runs[p])
      if (!r.Note.empty()) {
        std::printf("\nnote: %s %s\n", programs[p].Name.c_str(), r.Note.c_str());
        break;
      }
  if (!floors[0].Complete) std::printf("note: the headless run ended before the whole key script was read\n");
  return 0;
}
