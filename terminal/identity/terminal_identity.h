// Which terminal the program really talks to. TERM names a terminfo entry,
// which often says "xterm" for whatever stands behind it (a multiplexer, a
// terminal reached through ssh or sudo); the terminal's own answers to a few
// queries say who it is, and the writer's options follow from that.
#pragma once

#include <string>
#include <vector>

#include "terminal/output/cursor_look.h"
#include "terminal/terminal_caps.h"
#include "terminal/output/frame_writer.h"
#include "terminal/input/terminal_reply.h"

// The start-up queries: XTVERSION, secondary attributes, the state of
// synchronized output and the cursor style (DECRQSS for DECSCUSR), then
// primary attributes, which every terminal answers, so that its answer
// ends the others. With mouse, the state of the mouse's SGR mode (1006) is
// asked too, before primary attributes.
std::string IdentityQueries(bool mouse = false);
// Whether the terminal draws a box glyph in one cell: the glyph written at
// the start of a row (moveThere goes there, never to row 1), then the
// cursor's position asked for. Sent ahead of the queries, where the screen
// is about to be cleared, and only where the locale is UTF-8.
std::string WidthProbe(const std::string& moveThere);

// What the terminal has answered so far.
struct TerminalIdentity {
  std::string Version;            // XTVERSION text, e.g. "XTerm(379)" or "tmux 3.3a"
  std::vector<int> Secondary;     // DA2 parameters, empty until answered
  std::vector<int> Primary;       // DA1 parameters
  bool PrimarySeen = false;       // DA1: no more answers will come
  int SyncState = -1;             // DECRPM of mode 2026; -1 unanswered
  int MouseState = -1;            // DECRPM of mode 1006 (the mouse's SGR form)
  int CursorStyle = -1;           // the DECSCUSR shape reported; -1 none
  bool CursorStyleAnswered = false;  // DECRQSS answered, if only with "not known"
  int BoxGlyphCells = 0;          // cells the probe's box glyph took; 0 unanswered

  void Absorb(const TerminalReply& reply);
  bool Complete() const { return PrimarySeen; }
};

// What the program's surroundings tell before (or without) any answer.
struct Environment {
  bool Utf8 = false;       // the locale's codeset
  std::string Term;        // $TERM
  bool Tmux = false;       // $TMUX is set
  bool Screen = false;     // $STY is set
  std::string TermProgram; // $TERM_PROGRAM
  bool NoColor = false;    // $NO_COLOR is set and not empty
};

// The environment of this process.
Environment EnvironmentHere();

// What the terminal was seen to do beyond what terminfo says of it, or
// against it, from its row of the table and its answers.
struct ProvenFeatures {
  bool Decscusr = false;          // obeys CSI Ps SP q for the cursor shape though terminfo has no Ss
  int SeStandIn = -1;             // the DECSCUSR shape for an Se terminfo lacks; -1: 0
  bool NoBackColorErase = false;  // erases in its default background whatever bce says
  bool Synchronized = false;      // switches synchronized output (mode 2026)
  bool NoRepeat = false;          // ignores REP
  bool XtermRepeat = false;       // takes xterm's REP though terminfo has no rep
};
ProvenFeatures ProvenFeaturesOf(const TerminalCaps& terminfo, const TerminalIdentity& identity, const Environment& env);

// terminfo's capabilities with what was proven written in, once, so that
// the writer, the cursor's look and the modes read capabilities alone: Ss
// (DECSCUSR's) and an Se beside every Ss, bce cleared, Sync set where the
// terminal switches the mode and taken away elsewhere, rep taken away (or
// xterm's written in).
TerminalCaps PatchedCaps(TerminalCaps terminfo, const ProvenFeatures& proven);

// The options the writer uses on this terminal (caps: patched). Before the
// answers come, and for a terminal that never answers, the conservative set.
WriterOptions ChooseWriterOptions(const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env);

// Whether the terminal reports the mouse in the SGR form when asked: what
// the table of known terminals says, or for one not in it, its answer to
// the query of mode 1006.
bool ReportsSgrMouse(const TerminalIdentity& identity, const Environment& env);

// What the terminal told of the user's own cursor shape, and whether its
// DECSCUSR 0 stands for it, for the way out and a suspend.
OwnShape OwnShapeOf(const TerminalIdentity& identity, const Environment& env);

// The row of the table the answers pick ("xterm", "tmux", "mosh", ... or
// "unknown").
std::string IdentifiedTerminal(const TerminalIdentity& identity, const Environment& env);

// What the report tells of the row.
struct TerminalRow {
  std::string Name;
  bool Known = false;  // in the table, not the unknown row
  WriterOptions::Repeats Repeat = WriterOptions::Repeats::None;
  bool ZeroIsOwn = false;
  int SeStandIn = -1;
};
TerminalRow RowOf(const TerminalIdentity& identity, const Environment& env);
