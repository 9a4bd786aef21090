// The fewest bytes a writer could have sent for a step: a search over the
// techniques an xterm-like terminal offers, from the state the program
// really left (cells, pen, cursor, pending wrap, cursor visibility and
// shape) to the state it ended the step in. Every answer is replayed on the
// test terminal, which must end with exactly the wanted cells and cursor.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "support/terminal_emulator.h"
#include "terminal/terminal_caps.h"

// The terminal's modes that are not cells: DEC private modes and the
// keypad, as a program's bytes leave them. Cursor visibility lives in the
// emulator; blinking (12) follows the cursor shape and frame brackets
// (2026) leave nothing behind, so neither counts.
struct TerminalModes {
  std::map<int, bool> Private;
  int Keypad = -1;  // -1 never set, 0 numeric, 1 application
  void Feed(std::string_view bytes);
  bool operator==(const TerminalModes&) const = default;
};

// What the search may use; each is switched off where the test terminal
// cannot prove it.
struct LimitTechniques {
  bool Repeat = true;      // REP, also across the line end
  bool Erase = true;       // ECH, EL, ED and clear
  bool Tabs = true;        // ht, cbt
  bool Shifts = true;      // ICH, DCH
};

struct LimitStep {
  const TerminalEmulator* Before = nullptr;  // what the terminal showed
  const TerminalEmulator* Wanted = nullptr;  // what it shows after the program's bytes
  TerminalModes ModesBefore, ModesWanted;
  // The terminal's contents were lost (a resize): every cell must be drawn
  // and the cursor placed by an absolute move first.
  bool CellsUnknown = false;
};

struct LimitResult {
  std::string Bytes;
  bool Proven = false;
  std::string Failure;  // why the replay did not end in the wanted state
};

struct LimitStrings;

class LimitWriter {
 public:
  explicit LimitWriter(const TerminalCaps& caps);
  ~LimitWriter();
  // The techniques the test terminal proved in a self-check at start.
  const LimitTechniques& Techniques() const { return techniques_; }
  std::string TechniqueNote() const;

  LimitResult Step(const LimitStep& step) const;

 private:
  const TerminalCaps& caps_;
  std::unique_ptr<const LimitStrings> strings_;  // the capabilities, expanded once
  LimitTechniques techniques_;
};
