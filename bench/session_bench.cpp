// One sysop's session typed into the built joinkit in an 80x25 pseudo-terminal,
// and the same kinds of steps typed into dialog and whiptail; then the cases
// where the cost grows with the work: a paste, a scrolled field, a key held
// down on a 9,600-baud line, a burst of resizes. Each step's bytes on the wire
// stand beside its limit: the cheapest bytes a search over the terminal's
// techniques finds for joinkit's change, proven on the test terminal. Also
// the latencies a person feels, CPU and memory per session, and the CPU used
// while waiting at a prompt.
//
//   joinkit_session_bench [--runs N] [--idle-seconds S] [--joinkit PATH] [--no-peers] [--show-bytes] [--check-frames N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/mailer_rows.h"
#include "frame_check.h"
#include "limit_writer.h"
#include "support/observed_terminals.h"
#include "support/pty_program.h"
#include "support/terminal_emulator.h"
#include "terminal/terminal_caps.h"

namespace {

// The rows of the byte table, in the order a session meets them; the growth
// rows come from sessions of their own.
// Ceiling: the step's bytes before the writer priced its moves, which no
// later change may exceed; with what the hidden cursor's move to the focus
// (which came later) adds or saves there.
struct Row {
  const char* Id;
  const char* Title;
  int Ceiling;
};
constexpr Row kRows[] = {
    {"about", "about page (first frame)", 1319},
    {"main", "main screen with a form", 1138},
    {"edit", "open a field for editing (Enter)", 63},
    {"type", "typed character at the end of a field", 1},
    {"left", "Left", 1},
    {"right", "Right", 1},
    {"backspace", "Backspace at the end", 5},
    {"home", "Home", 5},
    {"insert", "insert mid-field, 29 characters after it", 18},
    {"keep", "Enter keeps the edit", 78},
    {"down", "next field (Down)", 95},
    {"form", "first frame of a form", 467},
    {"mailer", "opening the mailer list", 1434},
    {"page", "first question page", 644},
    {"question", "a question page (the next one)", 332},
    {"closing", "closing page (nine dots)", 262},
    {"exit", "last key to exit", 46},
    {"paste", "paste of 255 characters into a 255-wide field", 49},
    {"scrolled", "each typed character once a 50-cell view scrolls", 18},
    {"held", "15 Down keys held, sent at once, at 960 B/s", 68},
    {"resizes", "50 resizes in one burst", 1149},
};

enum class Action { First, Key, Paste, Held, Resizes };

struct Step {
  std::string Row;  // "" for steps that only lead to the next one
  Action What = Action::Key;
  std::string Key;  // the key, or what is pasted
  int Count = 0;    // keys held, resizes
};

Step First(const char* row = "") { return {row, Action::First, "", 0}; }
Step Key(const char* row, const char* key) { return {row, Action::Key, key, 0}; }

struct Program {
  std::string Name;
  std::vector<std::string> Argv;
  std::vector<Step> Steps;
  std::vector<std::pair<std::string, std::string>> Environment{};
  std::string IdleRow{};  // the step after which the idle measure waits
};

// A sessions and what each program does in it.
struct Suite {
  std::string Name;
  std::vector<Program> Programs;  // joinkit first
  bool Main = false;              // CPU, memory and the whole-session total come from it
};

constexpr int kHeldKeys = 15;
// The peers' menus list as many mailers as Joinkit's list does.
constexpr int kMailerRows = static_cast<int>(MailerRowCount);
constexpr int kLineBytesPerSecond = 960;  // 9,600 baud
constexpr int kResizes = 50;
constexpr int kResizeGapMs = 2;
constexpr const char* kEscDelay = "10";
constexpr const char* kTypedName = "Alexandra Wellington-Smythe Jr";  // 30 characters

// Every program starts the same way: through the shell, with its error
// output out of the terminal (dialog writes its answers there).
std::vector<std::string> ThroughShell(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" 2>/dev/null", "sh"});
  return argv;
}

// The field steps every program goes through the same way.
void AddFieldSteps(std::vector<Step>& steps) {
  for (const char* c = kTypedName; *c; ++c) steps.push_back({"type", Action::Key, std::string(1, *c)});
  steps.push_back(Key("left", "Left"));
  steps.push_back(Key("right", "Right"));
  steps.push_back(Key("backspace", "Backspace"));
  steps.push_back(Key("home", "Home"));
  steps.push_back(Key("insert", "X"));
}

Program JoinkitProgram(const std::string& binary) {
  Program p{"joinkit", ThroughShell({binary}), {First("about"), Key("main", "Enter"), Key("edit", "Enter")}};
  p.IdleRow = "edit";
  AddFieldSteps(p.Steps);
  for (const Step& s : {Key("keep", "Enter"), Key("down", "Down"), Key("form", "Esc"), Key("mailer", "Esc"),
                        Key("page", "Esc"), Key("question", "n"), Key("", "n"), Key("", "n"), Key("closing", "n"),
                        Key("exit", "Esc")})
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
  for (int i = 1; i <= kMailerRows; ++i) {
    items.push_back(std::to_string(i));
    items.push_back(i == kMailerRows ? "Unlisted" : "Mailer number " + std::to_string(i));
  }
  return items;
}

// After the field, a peer's session goes on the same way: the next field,
// the second form, the list, the four questions and the closing box.
void AddPeerTail(std::vector<Step>& steps) {
  for (const Step& s : {Key("down", "Down"), Key("form", "Enter"), Key("mailer", "Enter"), Key("page", "Enter"),
                        Key("question", "Enter"), Key("", "Enter"), Key("", "Enter"), Key("closing", "Enter"),
                        Key("exit", "Esc")})
    steps.push_back(s);
}

// dialog runs the whole session as one process with --and-widget: an about
// message box, the two forms, the mailer menu, four yes/no pages and a
// closing box. Its forms edit in place, so there is no Enter to open a field.
Program DialogProgram() {
  std::vector<std::string> argv = {"dialog", "--backtitle", "Joinkit", "--msgbox", kAboutText, "22", "78"};
  AddDialogForm(argv, "Personal Information", kPersonalLabels, 6);
  AddDialogForm(argv, "BBS Information", kBbsLabels, 9);
  for (std::string a : {"--and-widget", "--menu", "Front-end mailer", "24", "50"}) argv.push_back(a);
  argv.push_back(std::to_string(kMailerRows));
  for (const auto& item : MailerItems()) argv.push_back(item);
  for (int page = 1; page <= 4; ++page)
    for (std::string a : {std::string("--and-widget"), std::string("--yesno"), QuestionText(page),
                          std::string("20"), std::string("78")})
      argv.push_back(a);
  for (std::string a : {"--and-widget", "--msgbox", "Creating TAVIX.APP.........\n\nThank you!", "10", "50"})
    argv.push_back(a);
  Program p{"dialog", ThroughShell(argv), {First("about"), Key("main", "Enter")}};
  p.IdleRow = "main";
  AddFieldSteps(p.Steps);
  AddPeerTail(p.Steps);
  return p;
}

// whiptail has one widget per process, so the session is a chain of them in
// the same shell; an input box has one field, and Down takes it to OK.
Program WhiptailProgram() {
  std::string script =
      "whiptail --msgbox \"$1\" 22 78 && "
      "whiptail --inputbox 'Your Full Name' 10 78 2>/dev/null && "
      "whiptail --inputbox 'BBS Name' 10 78 2>/dev/null && "
      "whiptail --menu 'Front-end mailer' 24 50 17";
  for (int i = 1; i <= kMailerRows; ++i)
    script += " " + std::to_string(i) + (i == kMailerRows ? " Unlisted" : " 'Mailer number " + std::to_string(i) + "'");
  script += " 2>/dev/null";
  for (int page = 1; page <= 4; ++page) script += " && whiptail --yesno \"$" + std::to_string(page + 1) + "\" 20 78";
  script += " && whiptail --msgbox 'Creating TAVIX.APP.........' 10 50";
  std::vector<std::string> argv = {"sh", "-c", script, "sh", kAboutText};
  for (int page = 1; page <= 4; ++page) argv.push_back(QuestionText(page));
  Program p{"whiptail", argv, {First("about"), Key("main", "Enter")}};
  p.IdleRow = "main";
  AddFieldSteps(p.Steps);
  AddPeerTail(p.Steps);
  return p;
}

std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}

// The scrolled field: joinkit's editor on the terminal backend, dialog's
// form field of 50 cells for 255 characters, whiptail's input box of 50.
std::vector<std::string> DialogField() {
  return ThroughShell({"dialog", "--form", "Internet address", "8", "78", "1", "Internet Address     :", "1", "1", "", "1", "24",
                       "50", "255"});
}
std::vector<std::string> WhiptailField() {
  return ThroughShell({"whiptail", "--inputbox", "Internet Address", "8", "54"});
}

Suite PasteSuite(const std::string& field) {
  const Step paste{"paste", Action::Paste, Letters(255), 0};
  Suite s{"paste", {}};
  for (auto [name, argv] : {std::pair{"joinkit", ThroughShell({field})}, std::pair{"dialog", DialogField()},
                            std::pair{"whiptail", WhiptailField()}})
    s.Programs.push_back({name, argv, {First(), paste, Key("", "Enter")}});
  return s;
}

Suite ScrolledSuite(const std::string& field) {
  Suite s{"scrolled", {}};
  std::vector<Step> steps = {First(), {"", Action::Paste, Letters(50), 0}};
  for (char c : std::string("0123456789")) steps.push_back({"scrolled", Action::Key, std::string(1, c)});
  steps.push_back(Key("", "Enter"));
  for (auto [name, argv] : {std::pair{"joinkit", ThroughShell({field})}, std::pair{"dialog", DialogField()},
                            std::pair{"whiptail", WhiptailField()}})
    s.Programs.push_back({name, argv, steps});
  return s;
}

// Down held on the mailer list.
Suite HeldSuite(const std::string& binary) {
  const Step held{"held", Action::Held, "Down", kHeldKeys};
  std::vector<std::string> menu = {"--menu", "Front-end mailer", "24", "50", "17"};
  for (const auto& item : MailerItems()) menu.push_back(item);
  std::vector<std::string> dialog = {"dialog"}, whiptail = {"whiptail"};
  dialog.insert(dialog.end(), menu.begin(), menu.end());
  whiptail.insert(whiptail.end(), menu.begin(), menu.end());
  Suite s{"held", {}};
  s.Programs.push_back({"joinkit", ThroughShell({binary}), {First(), Key("", "Enter"), Key("", "Esc"), Key("", "Esc"), held}});
  s.Programs.push_back({"dialog", ThroughShell(dialog), {First(), held}});
  s.Programs.push_back({"whiptail", ThroughShell(whiptail), {First(), held}});
  return s;
}

Suite ResizeSuite(const std::string& binary) {
  const Step burst{"resizes", Action::Resizes, "", kResizes};
  Suite s{"resizes", {}};
  s.Programs.push_back({"joinkit", ThroughShell({binary}), {First(), Key("", "Enter"), burst}});
  s.Programs.push_back({"dialog", ThroughShell({"dialog", "--msgbox", kAboutText, "22", "78"}), {First(), burst}});
  s.Programs.push_back({"whiptail", ThroughShell({"whiptail", "--msgbox", kAboutText, "22", "78"}), {First(), burst}});
  return s;
}

// Esc where ESCDELAY asks for a short wait.
Suite EscDelaySuite(const std::string& binary) {
  Suite s{"escdelay", {}};
  const std::vector<std::pair<std::string, std::string>> env = {{"ESCDELAY", kEscDelay}};
  s.Programs.push_back({"joinkit", ThroughShell({binary}), {First(), Key("", "Enter"), Key("", "Esc")}, env});
  s.Programs.push_back({"dialog", ThroughShell({"dialog", "--msgbox", "x", "6", "20", "--and-widget", "--msgbox", "y", "6", "20"}),
                        {First(), Key("", "Esc")}, env});
  s.Programs.push_back({"whiptail", ThroughShell({"whiptail", "--msgbox", "x", "6", "20"}), {First(), Key("", "Esc")}, env});
  return s;
}

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An xterm's answers to the queries a program may send at start.
PtyOptions XtermOptions(const Program& program) {
  PtyOptions o;
  o.Environment = program.Environment;
  o.Answers = {{"\x1b[>q", "\x1bP>|XTerm(390)\x1b\\"},
               {"\x1b[>c", "\x1b[>41;390;0c"},
               {"\x1b[?2026$p", "\x1b[?2026;0$y"},
               {"\x1b[c", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
               {"\x1b[6n", "\x1b[1;1R"}};
  return o;
}

// Queries and other sequences with a private marker other than '?' leave
// the screen alone; the test terminal need not see them.
std::string WithoutQueries(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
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

std::string Visible(const std::string& b) {
  std::string out;
  for (unsigned char c : b) {
    if (c == 0x1b) out += "\\e";
    else if (c < 0x20) out += "^" + std::string(1, static_cast<char>(c + 64));
    else out += static_cast<char>(c);
  }
  return out.size() > 400 ? out.substr(0, 400) + "..." : out;
}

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
  std::map<std::string, std::vector<double>> RowLimit;  // joinkit only
  std::map<std::string, std::vector<double>> RowMs;     // when the step's last byte arrived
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

StepOutput Perform(PtySession& pty, const Step& step, const Settle& settle) {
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
        // Odd ones to a larger window, even ones back: the burst ends at 80x25.
        pty.Resize(k % 2 ? 100 : 80, k % 2 ? 30 : 25);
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
  const double cost = limit.Proven ? static_cast<double>(limit.Bytes.size()) : -1;
  if (limit.Proven && bytes.size() < limit.Bytes.size())
    run_.Below.push_back(name + " (" + std::to_string(bytes.size()) + " < " + std::to_string(limit.Bytes.size()) + ")");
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
  if (step.What == Action::First) run.FirstOutputMs = out.FirstByteMs;
  run.TotalBytes += static_cast<double>(out.Bytes.size());
  if (!step.Row.empty()) {
    run.RowBytes[step.Row].push_back(static_cast<double>(out.Bytes.size()));
    run.RowMs[step.Row].push_back(out.LastByteMs);
  }
  if (step.Key == "Esc" && step.What == Action::Key && out.FirstByteMs >= 0) run.EscMs.push_back(out.FirstByteMs);
  if (step.Row == "type" && out.FirstByteMs >= 0) run.KeyMs.push_back(out.FirstByteMs);
}

Run RunSession(const Program& program, const Settle& settle, const Limits& limits) {
  PtyProgram session(XtermOptions(program), "joinkit-bench");
  PtySession& pty = session.Pty();
  Run run;
  if (!pty.Start(program.Argv)) {
    run.Note = "could not start";
    return run;
  }
  LimitLedger ledger(limits, run);
  for (const Step& step : program.Steps) {
    const StepOutput out = Perform(pty, step, settle);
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
  const rusage& u = pty.Usage();
  run.CpuMs = static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
              static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  if (run.StepsDone < program.Steps.size())
    run.Note = "ended after " + std::to_string(run.StepsDone) + " of " + std::to_string(program.Steps.size()) + " steps";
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
  PtyProgram session(XtermOptions(program), "joinkit-bench");
  PtySession& pty = session.Pty();
  Idle idle;
  if (!pty.Start(program.Argv)) return idle;
  for (const Step& step : program.Steps) {
    const StepOutput out = Perform(pty, step, settle);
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

struct Options {
  int Runs = 5;
  double IdleSeconds = 5;
  std::string Joinkit = JOINKIT_BINARY;
  std::string Field = JOINKIT_SCROLLED_FIELD;
  bool Peers = true;
  bool ShowBytes = false;
  int CheckFrames = 300;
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
    else if (a == "--show-bytes") o.ShowBytes = true;
    else if (a == "--check-frames") o.CheckFrames = std::max(0, std::atoi(value().c_str()));
    else throw std::invalid_argument("unknown option " + a);
  }
  return o;
}

constexpr const char* kPrograms[] = {"joinkit", "dialog", "whiptail"};
constexpr int kColumnWidth = 12;

// Every suite, the main session first and the ESCDELAY one last.
std::vector<Suite> Suites(const Options& options) {
  std::vector<Suite> suites;
  suites.push_back({"session", {JoinkitProgram(options.Joinkit), DialogProgram(), WhiptailProgram()}, true});
  suites.push_back(PasteSuite(options.Field));
  suites.push_back(ScrolledSuite(options.Field));
  suites.push_back(HeldSuite(options.Joinkit));
  suites.push_back(ResizeSuite(options.Joinkit));
  suites.push_back(EscDelaySuite(options.Joinkit));
  return suites;
}

// Instructions of one session, counted where a counter can be had: perf's
// hardware counter, else callgrind (slow, but exact and load-free).
struct InstructionCount {
  std::string Tool;  // "" where neither is installed
  double Joinkit = -1, Dialog = -1;
};

// Everything the runs gave.
struct Results {
  std::vector<Suite> Suites;
  bool Ran[3] = {true, false, false};  // the peers that are installed
  std::vector<std::vector<std::vector<Run>>> Runs;  // [suite][program]
  std::vector<Idle> Idles = std::vector<Idle>(3);
  std::vector<std::string> Failures;
  FrameCheck Frames;
  InstructionCount Instructions;

  // The runs of the suite that holds a row.
  const std::vector<Run>& RowRuns(const std::string& row, size_t p) const {
    for (size_t s = 0; s < Suites.size(); ++s)
      for (const Run& r : Runs[s][p])
        if (r.RowBytes.count(row)) return Runs[s][p];
    return Runs[0][p];
  }
  const std::vector<Run>& EscDelayRuns(size_t p) const { return Runs[Suites.size() - 1][p]; }
};

// CPU per session of joinkit over a peer's, from runs taken in turn so that
// both meet the same load: the median and the range of the rounds' ratios.
std::vector<double> CpuRatios(const Results& results, size_t peer) {
  std::vector<double> ratios;
  const auto& joinkit = results.Runs[0][0];
  const auto& other = results.Runs[0][peer];
  for (size_t r = 0; r < joinkit.size() && r < other.size(); ++r)
    if (other[r].CpuMs > 0) ratios.push_back(joinkit[r].CpuMs / other[r].CpuMs);
  return ratios;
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

// The program's session run under the counter; the count read back from
// the counter's file.
double CountedSession(const Program& program, const std::string& tool, const Settle& settle) {
  FreshDirectory dir("joinkit-bench-count");
  const std::string file = dir.Path() + "/count";
  Program counted = program;
  std::vector<std::string> prefix =
      tool == "perf" ? std::vector<std::string>{"perf", "stat", "-x,", "-e", "instructions:u", "-o", file}
                     : std::vector<std::string>{"valgrind", "--tool=callgrind", "--callgrind-out-file=" + file};
  // After ThroughShell's four words: sh -c script sh.
  counted.Argv.insert(counted.Argv.begin() + 4, prefix.begin(), prefix.end());
  RunSession(counted, settle, Limits{});
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (tool == "perf" && line.find("instructions") != std::string::npos) return std::atof(line.c_str());
    if (tool != "perf" && line.rfind("totals:", 0) == 0) return std::atof(line.c_str() + 7);
  }
  return -1;
}

InstructionCount CountInstructions(const Results& results, const Settle& settle) {
  InstructionCount count;
  count.Tool = PerfCountsInstructions() ? "perf" : OnPath("valgrind") ? "callgrind" : "";
  if (count.Tool.empty()) return count;
  std::fprintf(stderr, "session, instructions under %s...\n", count.Tool.c_str());
  count.Joinkit = CountedSession(results.Suites[0].Programs[0], count.Tool, settle);
  if (results.Ran[1]) count.Dialog = CountedSession(results.Suites[0].Programs[1], count.Tool, settle);
  return count;
}

// Which peers can run; a missing one leaves its column empty.
void FindPeers(const Options& options, Results& results) {
  results.Ran[1] = options.Peers && OnPath("dialog");
  results.Ran[2] = options.Peers && OnPath("whiptail");
  for (int p = 1; p < 3; ++p)
    if (options.Peers && !results.Ran[p])
      std::fprintf(stderr, "%s is not installed (apt-get install %s); its column stays empty\n", kPrograms[p], kPrograms[p]);
}

// The limit against the frame writer on random frames, then every suite's
// runs, and the idle measure of the main session's programs.
void RunAll(const Options& options, const TerminalCaps& caps, const LimitWriter& writer, Results& results) {
  std::map<std::pair<size_t, bool>, LimitResult> known;
  const Limits limits{&writer, &caps, &known, options.ShowBytes};
  const Settle settle;
  results.Runs.assign(results.Suites.size(), std::vector<std::vector<Run>>(3));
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
    for (int r = 0; r < options.Runs; ++r)
      for (size_t p = 0; p < suite.Programs.size(); ++p) {
        if (!results.Ran[p]) continue;
        std::vector<Run>& runs = results.Runs[s][p];
        runs.push_back(RunSession(suite.Programs[p], settle, p == 0 ? limits : Limits{}));
        for (const std::string& f : runs.back().LimitFailures) results.Failures.push_back(suite.Name + ", " + f);
      }
    if (suite.Main)
      for (size_t p = 0; p < suite.Programs.size(); ++p)
        if (results.Ran[p]) results.Idles[p] = RunIdle(suite.Programs[p], settle, options.IdleSeconds);
  }
  results.Instructions = CountInstructions(results, settle);
}

double Ratio(double joinkit, double limit) { return limit > 0 && joinkit >= 0 ? joinkit / limit : -1; }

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
};

// One row of the byte table: each program's bytes, the limit and the ratio.
RowFigures PrintByteRow(const Results& results, const Row& row) {
  const int w = kColumnWidth;
  std::printf("| %-50s |", row.Title);
  double best = -1;
  for (size_t p = 0; p < 3; ++p) {
    const auto per = PerRun(results.RowRuns(row.Id, p), row.Id, &Run::RowBytes);
    std::printf(" %s |", Figure(per, w).c_str());
    if (p > 0 && !per.empty()) best = best < 0 ? Median(per) : std::min(best, Median(per));
  }
  const auto limit = PerRun(results.RowRuns(row.Id, 0), row.Id, &Run::RowLimit);
  const double j = Median(PerRun(results.RowRuns(row.Id, 0), row.Id, &Run::RowBytes));
  const double l = limit.empty() || *std::min_element(limit.begin(), limit.end()) < 0 ? -1 : Median(limit);
  std::printf(" %s | %s |\n", Figure(limit, w).c_str(), Cell(Ratio(j, l), w, 2).c_str());
  return {row.Id, row.Title, j, l, best, row.Ceiling};
}

ByteFigures PrintByteTable(const Results& results, int runCount) {
  const int w = kColumnWidth;
  std::printf("\nBytes sent to the terminal per step (80x25, TERM=xterm-256color, LANG=C.UTF-8; %d run%s,\n"
              "median and the range where runs differ; limit: the cheapest proven bytes for joinkit's change)\n\n",
              runCount, runCount == 1 ? "" : "s");
  std::printf("| %-50s | %*s | %*s | %*s | %*s | %*s |\n", "step", w, "joinkit", w, "dialog", w, "whiptail", w, "limit",
              w, "joinkit/limit");
  std::printf("|%s|%s:|%s:|%s:|%s:|%s:|\n", std::string(52, '-').c_str(), std::string(w + 1, '-').c_str(),
              std::string(w + 1, '-').c_str(), std::string(w + 1, '-').c_str(), std::string(w + 1, '-').c_str(),
              std::string(w + 1, '-').c_str());
  ByteFigures figures;
  for (const Row& row : kRows) figures.Rows.push_back(PrintByteRow(results, row));
  const auto total = [](const Run& r) { return std::vector{r.TotalBytes}; };
  std::printf("| %-50s |", "whole session");
  for (size_t p = 0; p < 3; ++p) std::printf(" %s |", Figure(Gather(results.Runs[0][p], total), w).c_str());
  figures.SessionJoinkit = Median(Gather(results.Runs[0][0], total));
  const auto sessionLimits = Gather(results.Runs[0][0], [](const Run& r) { return std::vector{r.LimitTotal}; });
  figures.SessionLimit = Median(sessionLimits);
  std::printf(" %s | %s |\n", Figure(sessionLimits, w).c_str(),
              Cell(figures.SessionLimit > 0 ? figures.SessionJoinkit / figures.SessionLimit : -1, w, 3).c_str());
  return figures;
}

void PrintTimes(const Results& results) {
  const int w = kColumnWidth;
  const auto& runs = results.Runs;
  const auto& idles = results.Idles;
  std::printf("\nTimes, CPU and memory (medians over the runs; key latency over every typed character)\n\n");
  std::printf("| %-50s | %*s | %*s | %*s |\n", "measure", w, "joinkit", w, "dialog", w, "whiptail");
  std::printf("|%s|%s:|%s:|%s:|\n", std::string(52, '-').c_str(), std::string(w + 1, '-').c_str(),
              std::string(w + 1, '-').c_str(), std::string(w + 1, '-').c_str());
  auto line = [&](const std::string& title, auto figure) {
    std::printf("| %-50s |", title.c_str());
    for (size_t p = 0; p < 3; ++p) std::printf(" %s |", figure(p).c_str());
    std::printf("\n");
  };
  auto runFigure = [&](size_t p, auto pick, int decimals = -1) {
    return Figure(Gather(runs[0][p], [&](const Run& r) { return std::vector{pick(r)}; }), w, decimals);
  };
  const auto keyMs = [](const Run& r) { return r.KeyMs; };
  const auto escMs = [](const Run& r) { return r.EscMs; };
  line("time to first output (ms)", [&](size_t p) { return runFigure(p, [](const Run& r) { return r.FirstOutputMs; }, 1); });
  line("key to its output, median (ms)", [&](size_t p) { return Cell(Median(Gather(runs[0][p], keyMs)), w, 2); });
  line("key to its output, slowest (ms)", [&](size_t p) { return Cell(Max(Gather(runs[0][p], keyMs)), w, 2); });
  line("Esc to its effect, no ESCDELAY (ms)", [&](size_t p) { return Cell(Median(Gather(runs[0][p], escMs)), w, 1); });
  line(std::string("Esc to its effect, ESCDELAY=") + kEscDelay + " (ms)", [&](size_t p) {
    return Cell(Median(Gather(results.EscDelayRuns(p), escMs)), w, 1);
  });
  line("final screen of the held keys at 960 B/s (ms)", [&](size_t p) {
    return Figure(PerRun(results.RowRuns("held", p), "held", &Run::RowMs), w, 0);
  });
  line("CPU time per session (ms)", [&](size_t p) { return runFigure(p, [](const Run& r) { return r.CpuMs; }, 1); });
  line("joinkit's CPU per session over this one's, run by run", [&](size_t p) {
    return p == 0 || !results.Ran[p] ? Cell(-1, w) : Figure(CpuRatios(results, p), w, 2);
  });
  const InstructionCount& count = results.Instructions;
  line("instructions per session (millions, " + (count.Tool.empty() ? std::string("no counter") : count.Tool) + ")",
       [&](size_t p) { return Cell(p == 0 ? count.Joinkit / 1e6 : p == 1 ? count.Dialog / 1e6 : -1, w, 1); });
  line("peak memory, largest resident size (KiB)", [&](size_t p) { return runFigure(p, [](const Run& r) { return r.PeakKiB; }); });
  line("idle CPU at the about page (% of a core)", [&](size_t p) { return Cell(idles[p].AboutPercent, w, 3); });
  line("idle CPU at a field prompt (% of a core)", [&](size_t p) { return Cell(idles[p].PromptPercent, w, 3); });
  line("bytes sent while idle", [&](size_t p) { return Cell(results.Ran[p] ? idles[p].IdleBytes : -1, w); });
  line("hangup to exit (ms)", [&](size_t p) { return Cell(idles[p].HangupMs, w, 1); });
  line("exit status after hangup", [&](size_t p) { return Cell(idles[p].HangupStatus, w); });
  line("exit status of the session", [&](size_t p) { return runFigure(p, [](const Run& r) { return static_cast<double>(r.Status); }); });
}

void PrintGoal(const std::string& what, const std::string& figure, bool met) {
  std::printf("| %-70s | %14s | %-4s |\n", what.c_str(), figure.c_str(), met ? "yes" : "no");
}

// The goals of each row; a row is listed only where it misses.
void PrintRowGoals(const RowFigures& r) {
  const std::vector<std::string> growth = {"paste", "held", "resizes"};
  const bool isGrowth = std::find(growth.begin(), growth.end(), r.Row) != growth.end();
  const double most = r.Row == "about" ? 1.03 : 1.1;
  if (r.Limit > 0 && !isGrowth && r.Joinkit / r.Limit > most)
    PrintGoal(r.Title + ": at most " + Cell(most, 0, 2) + " times the limit", Cell(r.Joinkit / r.Limit, 0, 3), false);
  if (r.Joinkit > r.Ceiling)
    PrintGoal(r.Title + ": not above its bytes before moves were priced", Cell(r.Joinkit, 0) + " > " + Cell(r.Ceiling, 0),
              false);
  if (r.BestPeer >= 0 && r.Joinkit > r.BestPeer)
    PrintGoal(r.Title + ": not above the best peer", Cell(r.Joinkit, 0) + " > " + Cell(r.BestPeer, 0), false);
  if (isGrowth)
    PrintGoal(r.Title + ": within 2 times the limit", Cell(Ratio(r.Joinkit, r.Limit), 0, 2),
              Ratio(r.Joinkit, r.Limit) >= 0 && Ratio(r.Joinkit, r.Limit) <= 2);
  if (r.Row == "scrolled" || r.Row == "insert")
    PrintGoal(r.Title + ": within 20 B", Cell(r.Joinkit, 0) + " B", r.Joinkit >= 0 && r.Joinkit <= 20);
}

// The goals, each against its figure.
void PrintGoals(const Results& results, const ByteFigures& bytes) {
  std::printf("\nGoals (a step is listed only where it misses)\n\n| %-70s | %14s | %-4s |\n|%s|%s:|%s|\n", "goal", "figure", "met",
              std::string(72, '-').c_str(), std::string(15, '-').c_str(), std::string(6, '-').c_str());
  const double session = Ratio(bytes.SessionJoinkit, bytes.SessionLimit);
  PrintGoal("whole session within 1.01 times the limit", Cell(session, 0, 3), session >= 0 && session <= 1.01);
  for (const RowFigures& r : bytes.Rows) PrintRowGoals(r);
  const auto cpu = CpuRatios(results, 1);
  if (results.Ran[1])
    PrintGoal("CPU per session at most 0.7 times dialog's, run in turn", Cell(Median(cpu), 0, 2),
              !cpu.empty() && Median(cpu) <= 0.7);
  if (results.Instructions.Joinkit >= 0)
    PrintGoal("instructions per session under 40 M (" + results.Instructions.Tool + ")",
              Cell(results.Instructions.Joinkit / 1e6, 0, 1) + " M", results.Instructions.Joinkit < 40e6);
  const double heldMs = Median(PerRun(results.RowRuns("held", 0), "held", &Run::RowMs));
  PrintGoal("final screen of 15 held keys at 9,600 baud within 0.2 s", Cell(heldMs, 0, 0) + " ms", heldMs >= 0 && heldMs <= 200);
  const double escMs = Median(Gather(results.EscDelayRuns(0), [](const Run& r) { return r.EscMs; }));
  const double escDelay = std::atof(kEscDelay);
  PrintGoal(std::string("Esc as ESCDELAY=") + kEscDelay + " sets it (within 5 ms)", Cell(escMs, 0, 1) + " ms",
            escMs >= escDelay && escMs <= escDelay + 5);
  const double keyMs = Median(Gather(results.Runs[0][0], [](const Run& r) { return r.KeyMs; }));
  PrintGoal("key to output under 1 ms median", Cell(keyMs, 0, 2) + " ms", keyMs >= 0 && keyMs < 1);
}

// The frame check, the steps where joinkit beat the limit, and the notes.
void PrintNotes(const Results& results, const LimitWriter& writer) {
  const FrameCheck& frames = results.Frames;
  if (frames.Frames > 0)
    std::printf("\nThe search against joinkit's frame writer (all its options on) on %d random frames: %ld bytes from\n"
                "the writer, %ld from the limit; the writer sent fewer on %d frames%s%s.\n",
                frames.Frames, frames.WriterBytes, frames.LimitBytes, frames.WriterBelow,
                frames.FirstProblem.empty() ? "" : "; first: ", frames.FirstProblem.c_str());
  std::vector<std::string> below;
  for (size_t s = 0; s < results.Suites.size(); ++s)
    for (const Run& r : results.Runs[s][0])
      for (const std::string& b : r.Below) below.push_back(results.Suites[s].Name + ", " + b);
  std::sort(below.begin(), below.end());
  below.erase(std::unique(below.begin(), below.end()), below.end());
  if (!below.empty()) {
    std::printf("\nSteps where joinkit sent fewer bytes than the limit (a trick the search misses):");
    for (const std::string& b : below) std::printf(" %s;", b.c_str());
    std::printf("\n");
  }
  const std::string note = writer.TechniqueNote();
  if (!note.empty()) std::printf("\nnote: %s\n", note.c_str());
  for (size_t s = 0; s < results.Suites.size(); ++s)
    for (size_t p = 0; p < 3; ++p)
      for (const Run& r : results.Runs[s][p])
        if (!r.Note.empty()) {
          std::printf("note: %s, %s %s\n", results.Suites[s].Name.c_str(), kPrograms[p], r.Note.c_str());
          break;
        }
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

// The terminals tried, each answering as it did (and one that answers
// nothing): the row their answers pick and the bytes of the about page and
// of the main screen under it. TERM is the terminal's own where terminfo
// here has its entry, else xterm-256color.
void PrintTerminalTable(const Options& options) {
  struct Line {
    std::string Name, Row, Term;
    std::vector<std::pair<std::string, std::string>> Answers;
  };
  std::vector<Line> lines;
  for (const ObservedTerminal& t : ObservedTerminals()) {
    const std::string term = LoadTerminalCaps(t.Term, -1) ? t.Term : "xterm-256color";
    lines.push_back({t.Name, t.Row, term, PtyAnswers(t)});
  }
  lines.push_back({"no answer at all", "unknown", "xterm-256color", {}});
  std::fprintf(stderr, "the main screen on each terminal's answers...\n");
  const Settle settle;
  std::printf("\nThe main screen on each terminal tried, answering as it did (bytes; TERM its own where terminfo\n"
              "here has it)\n\n| %-22s | %-12s | %-21s | %10s | %11s |\n|%s|%s|%s|%s:|%s:|\n",
              "terminal", "row", "TERM", "about page", "main screen", std::string(24, '-').c_str(),
              std::string(14, '-').c_str(), std::string(23, '-').c_str(), std::string(11, '-').c_str(),
              std::string(12, '-').c_str());
  for (const Line& line : lines) {
    PtyProgram program({.Term = line.Term, .Answers = line.Answers}, "joinkit-bench");
    PtySession& pty = program.Pty();
    double about = -1, main = -1;
    if (program.Start(ThroughShell({options.Joinkit}))) {
      about = static_cast<double>(pty.WaitForFirstFrame(settle).Bytes.size());
      main = static_cast<double>(pty.Type("Enter", settle).Bytes.size());
    }
    pty.Finish(0);
    std::printf("| %-22s | %-12s | %-21s | %s | %s |\n", line.Name.c_str(), line.Row.c_str(), line.Term.c_str(),
                Cell(about, 10).c_str(), Cell(main, 11).c_str());
  }
}

int main(int argc, char** argv) {
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\nusage: %s [--runs N] [--idle-seconds S] [--joinkit PATH] [--no-peers] [--show-bytes] [--check-frames N]\n", e.what(),
                 argv[0]);
    return 2;
  }
  if (access(options.Joinkit.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "joinkit binary not found: %s\n", options.Joinkit.c_str());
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
  results.Suites = Suites(options);
  RunAll(options, *caps, writer, results);
  const ByteFigures bytes = PrintByteTable(results, options.Runs);
  PrintTerminalTable(options);
  PrintTimes(results);
  PrintGoals(results, bytes);
  PrintNotes(results, writer);
  return ReportFailures(results.Failures);
}
