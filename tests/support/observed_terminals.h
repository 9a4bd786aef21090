// What terminals answered to the start-up queries when they were tried, in
// the order they answer (XTVERSION, DA2, DECRPM of mode 2026, DA1), and what
// they were seen to show. Shared by the identity tests and the benchmark.
// Where no DA1 was written down, a VT220's stands in: every terminal that
// answers anything answers it, and its parameters name nobody.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct ObservedTerminal {
  const char* Name;     // as tried, with its version
  const char* Row;      // the row of the identity table that should take it
  const char* Term;     // the TERM it sets
  // The terminfo entry that stands for TERM where the test machine lacks
  // it, with what the terminal's own entry lacks taken out.
  const char* Entry;
  bool EntryHasSs;
  bool EntryHasRep;
  std::vector<std::string> Answers;
};

inline const std::vector<ObservedTerminal>& ObservedTerminals() {
  static const std::vector<ObservedTerminal> all = {
      {"xterm 379", "xterm", "xterm", "xterm-256color", true, true,
       {"\x1bP>|XTerm(379)\x1b\\", "\x1b[>41;379;0c", "\x1b[?2026;0$y", "\x1b[?62;22c"}},
      {"rxvt-unicode 9.30", "rxvt-unicode", "rxvt-unicode-256color", "rxvt-unicode-256color", false, false,
       {"\x1b[>85;95;0c", "\x1b[?2026;0$y", "\x1b[?1;2c"}},
      {"st 0.9", "st", "st-256color", "xterm-256color", true, false, {"\x1b[?6c"}},
      {"VTE 0.70.6", "VTE", "xterm-256color", "xterm-256color", true, true,
       {"\x1b[>65;7006;1c", "\x1b[?2026;4$y", "\x1b[?65;1;9c"}},
      {"konsole 22.12.3", "konsole", "xterm-256color", "xterm-256color", true, true,
       {"\x1bP>|Konsole 22.12.3\x1b\\", "\x1b[>1;115;0c", "\x1b[?62;22c"}},
      {"kitty 0.26.5", "kitty", "xterm-kitty", "xterm-256color", false, true,
       {"\x1bP>|kitty(0.26.5)\x1b\\", "\x1b[>1;4000;26c", "\x1b[?2026;2$y", "\x1b[?62;22c"}},
      {"mlterm 3.9.0", "mlterm", "mlterm", "xterm-256color", false, true,
       {"\x1b[>24;279;0c", "\x1b[?2026;0$y", "\x1b[?62;22c"}},
      {"alacritty 0.11.0", "alacritty", "alacritty", "xterm-256color", true, true,
       {"\x1b[>0;1700;1c", "\x1b[?6c"}},
      {"terminology 1.13.0", "terminology", "xterm-256color", "xterm-256color", true, true,
       {"\x1bP>|terminology 1.13.0\x1b\\", "\x1b[>61;337;0c", "\x1b[?62;22c"}},
      {"qterminal 1.2.0", "qterminal", "xterm-256color", "xterm-256color", true, true,
       {"\x1b[>0;115;0c", "\x1b[?1;2c"}},
      {"xterm.js 6.0", "xterm.js", "xterm-256color", "xterm-256color", true, true,
       {"\x1b[>0;276;0c", "\x1b[?2026;2$y", "\x1b[?62;22c"}},
      {"mosh 1.4.0", "mosh", "xterm-256color", "xterm-256color", true, true, {"\x1b[>1;10;0c", "\x1b[?62;22c"}},
      {"tmux 3.3a", "tmux", "tmux-256color", "tmux-256color", true, false,
       {"\x1bP>|tmux 3.3a\x1b\\", "\x1b[>84;0;0c", "\x1b[?62;22c"}},
      {"GNU screen 4.9.0", "screen", "screen", "screen", false, false, {"\x1b[>83;40900;0c", "\x1b[?62;22c"}},
      {"dvtm 0.15", "dvtm", "dvtm-256color", "xterm-256color", false, false, {}},
  };
  return all;
}

// The answers as a pseudo-terminal gives them back: each to the query it
// answers, typed back as soon as the program sends that query. A terminal
// that answers every query with one DA1 answers the DA1 query with it.
inline std::vector<std::pair<std::string, std::string>> PtyAnswers(const ObservedTerminal& t) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& a : t.Answers) {
    const char* query = a.rfind("\x1bP>|", 0) == 0 ? "\x1b[>q"
                        : a.rfind("\x1bP", 0) == 0  ? "\x1bP$q q\x1b\\"
                        : a.rfind("\x1b[>", 0) == 0 ? "\x1b[>c"
                        : a.back() == 'y'           ? "\x1b[?2026$p"
                                                    : "\x1b[c";
    out.emplace_back(query, a);
  }
  return out;
}

inline const ObservedTerminal& Observed(const std::string& row) {
  for (const ObservedTerminal& t : ObservedTerminals())
    if (row == t.Row) return t;
  return ObservedTerminals().back();
}
