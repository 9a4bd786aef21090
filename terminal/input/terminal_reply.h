// What a terminal answers to the queries sent at start-up, as the key
// decoder finds it among the keys.
#pragma once

#include <string>
#include <vector>

struct TerminalReply {
  enum class Kind {
    Version,              // XTVERSION: DCS > | text ST
    PrimaryAttributes,    // DA1: CSI ? Ps ; ... c (every terminal answers; the end marker)
    SecondaryAttributes,  // DA2: CSI > Pp ; Pv ; Pc c
    Mode,                 // DECRPM: CSI ? Pd ; Ps $ y
    CursorStyle,          // DECRQSS of DECSCUSR: DCS 1 $ r Ps SP q ST, or DCS 0 $ r ST where not known
    // CPR: CSI Pr ; Pc R, from row 2 on (on row 1 it is a key's: a function
    // key with modifiers, CSI 1 ; Pm R).
    CursorPosition,
  };
  Kind What = Kind::PrimaryAttributes;
  std::string Text;         // Version: the text between "DCS >|" and ST, e.g. "tmux 3.3a"
  std::vector<int> Params;  // the numbers; for Mode {mode, state}; for CursorStyle {Ps}, or none; for CursorPosition {row, column}
};
