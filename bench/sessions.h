// What the session benchmark types: the rows of the byte table, and each
// suite of sessions with the steps every program takes in it. Data only;
// bench/session_run.h drives them and bench/session_report.h reports them.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A row of the byte table, in the order a session meets them; the growth
// rows come from sessions of their own.
// Ceiling: the step's bytes before the writer priced its moves, which no
// later change may exceed; with what the hidden cursor's move to the focus
// (which came later) adds or saves there.
struct Row {
  const char* Id;
  const char* Title;
  int Ceiling;
};
extern const std::vector<Row> kRows;

enum class Action { First, Key, Paste, Held, Resizes };

struct Step {
  std::string Row;  // "" for steps that only lead to the next one
  Action What = Action::Key;
  std::string Key;  // the key, or what is pasted
  int Count = 0;    // keys held, resizes
};

struct TerminalSize {
  int Columns = 80;
  int Rows = 25;
};

struct Program {
  std::string Name;
  std::vector<std::string> Argv;
  std::vector<Step> Steps;
  std::vector<std::pair<std::string, std::string>> Environment{};
  std::string IdleRow{};  // the step after which the idle measure waits
  TerminalSize Size{};
  // Where a burst of resizes takes the terminal every other time; it ends
  // at Size.
  TerminalSize BurstTo{100, 30};
};

// A session and what each program does in it.
struct Suite {
  std::string Name;
  std::vector<Program> Programs;  // joinkit first, then the peers in kPeers' order
  // The main session: CPU, memory, the whole-session total and the replay
  // floor come from it.
  bool Main = false;
  // Its own whole-session total against its limit, beside the main one's.
  bool Total = false;
};

// The programs of a suite's columns: joinkit, then the peers.
constexpr const char* kPrograms[] = {"joinkit", "dialog", "whiptail"};
constexpr size_t kProgramCount = 3;

constexpr int kHeldKeys = 15;
constexpr int kLineBytesPerSecond = 960;  // 9,600 baud
constexpr int kResizes = 50;
constexpr int kResizeGapMs = 2;
constexpr const char* kEscDelay = "10";

// Every program starts the same way: through the shell, with its error
// output out of the terminal (dialog writes its answers there).
std::vector<std::string> ThroughShell(std::vector<std::string> argv);

// Every suite: the main session first, then the others; a new session is
// one more entry there.
std::vector<Suite> Suites(const std::string& joinkit, const std::string& field);
// joinkit's session on a terminal of 80x24, which shows the screen through
// its view, and a burst of resizes between 80x25 and 80x24; each against a
// limit that is given the same view (the terminal's cells are the view's).
std::vector<Suite> SmallTerminalSuites(const std::string& joinkit);
// The suite of that name, or nullptr.
const Suite* FindSuite(const std::vector<Suite>& suites, const std::string& name);
