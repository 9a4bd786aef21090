#include "terminal/identity/terminal_identity.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "terminal/input/input_charset.h"
#include "terminal/input/sequence_lexer.h"
#include "terminal/output/monochrome.h"

namespace {

using Repeats = WriterOptions::Repeats;

// "tmux 3.3a" -> 303; "tmux next-3.5" -> 305; 0 when there is no number.
int VersionNumber(const std::string& text, size_t from) {
  const size_t at = text.find_first_of("0123456789", from);
  if (at == std::string::npos) return 0;
  const std::string_view rest = std::string_view(text).substr(at);
  const Decimal major = ReadDecimal(rest, 9999);
  const bool point = major.Digits < rest.size() && rest[major.Digits] == '.';
  const int minor = point ? ReadDecimal(rest.substr(major.Digits + 1), 99).Value : 0;
  return major.Value * 100 + minor;
}

constexpr int kSyncMode = 2026;
// Ss as xterm's entry has it, for terminals that obey it without saying so.
constexpr const char* kDecscusr = "\x1b[%p1%d q";
// rep as xterm's entry has it.
constexpr const char* kXtermRep = "%p1%c\x1b[%p2%{1}%-%db";
// Synchronized output as terminfo's extended Sync has it: begin with 1,
// end with 0.
constexpr const char* kSync = "\x1b[?2026%?%p1%{1}%-%tl%eh%;";

constexpr int kSgrMouseMode = 1006;

// A DECRPM state that says the terminal knows the mode: 1 set, 2 reset (0
// is not recognised, 3 and 4 permanent).
bool Switchable(int state) { return state == 1 || state == 2; }

bool InTmux(const Environment& env) { return env.Tmux || env.TermProgram == "tmux"; }
bool InScreen(const Environment& env) { return env.Screen; }
bool InDvtm(const Environment& env) { return env.Term.rfind("dvtm", 0) == 0; }

// How a row knows its terminal by the secondary attributes: the type number
// and the versions that were seen to behave as the row says. Where a type
// number is shared (1 by konsole, kitty and mosh; 0 by alacritty, qterminal
// and xterm.js) only the version seen tells them apart, so another version
// is not taken for a known one.
struct Da2Match {
  int Type = -1;  // -1: the row is not known by DA2
  int MinVersion = 0;
  int MaxVersion = std::numeric_limits<int>::max();
};
constexpr Da2Match Da2(int type) { return {type, 0, std::numeric_limits<int>::max()}; }
constexpr Da2Match Da2Exactly(int type, int version) { return {type, version, version}; }
constexpr Da2Match kNoDa2{};

// Every terminal the program tells apart, with the answers that name it and
// what it was seen to show right. A terminal that names itself by XTVERSION
// is known by that name alone; one that does not, by DA2; one that answers
// neither, by its primary attributes or, without any answer, by the
// environment. Anything else gets the unknown row: what costs bytes, never
// what garbles a terminal that lacks it.
//
// Repeat: whether REP may repeat any glyph, only an ASCII one, or nothing.
//   Several terminals that accept REP repeat only what they stored as a
//   one-byte character, and some ignore it, which shifts the rest of the row.
// Wraps: whether REP goes on into the next row past the last column, as
//   printing does (tmux 3.3 stops at the margin); off where not seen.
// Decscusr: whether the terminal obeys CSI Ps SP q for the cursor shape
//   where its terminfo entry has no Ss.
// ZeroIsOwn: whether CSI 0 SP q gives back the shape of the user's own
//   profile rather than a fixed one; at the end it then stands in for a
//   shape the terminal did not report.
// SeStandIn: the shape sent at the end instead where the terminal reports
//   none, its 0 is a fixed shape and terminfo has no Se; -1 none.
// Bce: whether erasing paints the pen's background where terminfo says so
//   (screen erases in the default background unless its bce option is on).
// SgrMouse: whether the terminal reports the mouse in the SGR form (private
//   modes 1000 and 1006) when asked: every terminal here that takes a mouse
//   does, as their own documentation has it; dvtm keeps the mouse for
//   itself. A terminal not in the table gets the mouse only where it
//   answers CSI ? 1006 $ p as a mode it can switch.
// Synchronized output is not in the table: every terminal here that reports
//   mode 2026 as one it can switch (DECRPM state 1 or 2: kitty, xterm.js,
//   tmux 3.5) does it, and those that report it permanently reset (VTE's 4)
//   or unknown (0), or not at all, are not sent it.
struct KnownTerminal {
  const char* Name;
  const char* VersionPrefix;  // XTVERSION starts with this; nullptr: not asked
  int MinVersion;             // ...with at least this version (major * 100 + minor); 0: any
  Da2Match Secondary;         // or DA2
  int OnlyPrimary;            // or no answer but DA1, with this one parameter; -1: not asked
  bool (*FromEnvironment)(const Environment&);  // or, without any answer, this
  Repeats Repeat;
  bool Wraps;
  bool Decscusr;
  bool ZeroIsOwn;
  bool Bce;
  bool SgrMouse;
  int SeStandIn = -1;
  // Takes xterm's REP although its own entry has no rep.
  bool XtermRepeat = false;
};

constexpr KnownTerminal kKnownTerminals[] = {
    // name          XTVERSION        min  DA2                   DA1  environment REP             wraps  DECSCUSR 0=own  bce   mouse
    // xterm 379.
    {"xterm",        "XTerm(",        0,   kNoDa2,               -1,  nullptr,    Repeats::Any,   true,  true,  false, true,  true},
    // tmux 3.5 repeats any glyph; up to 3.4 (3.3a seen) only a one-byte
    // one. Both stop a repeat at the margin and pass cursor shapes on.
    {"tmux",         "tmux ",         305, kNoDa2,               -1,  nullptr,    Repeats::Any,   false, true,  false, true,  true},
    {"tmux",         "tmux ",         0,   Da2(84),              -1,  InTmux,     Repeats::Ascii, false, true,  false, true,  true},
    // konsole 22.12.3 repeats any glyph (box, shade and accented ones seen,
    // on coloured backgrounds too), on into the next row past the margin.
    {"konsole",      "Konsole ",      0,   Da2Exactly(1, 115),   -1,  nullptr,    Repeats::Any,   true,  true,  true,  true,  true},
    // kitty 0.26.5 repeats any glyph and wraps as konsole does; no Ss in its
    // terminfo entry, yet it takes the shapes.
    {"kitty",        "kitty(",        0,   Da2Exactly(1, 4000),  -1,  nullptr,    Repeats::Any,   true,  true,  true,  true,  true},
    // terminology 1.13.0.
    {"terminology",  "terminology ",  0,   Da2(61),              -1,  nullptr,    Repeats::Ascii, false, true,  false, true,  true},
    // xterm.js 6.0 answers DA2 only; 5.5 named itself.
    {"xterm.js",     "xterm.js(",     0,   Da2Exactly(0, 276),   -1,  nullptr,    Repeats::Ascii, false, true,  false, true,  true},
    // GNU screen 4.9.0: no REP, drops cursor shapes, erases in the default
    // background.
    {"screen",       nullptr,         0,   Da2(83),              -1,  InScreen,   Repeats::None,  false, false, false, false,  true},
    // rxvt-unicode 9.30 ignores REP. Its DECSCUSR 0 is a blinking block
    // whatever the profile says, and it reports no shape: a steady block,
    // its default and xterm's Se, is the likeliest to be the user's.
    {"rxvt-unicode", nullptr,         0,   Da2(85),              -1,  nullptr,    Repeats::None,  false, true,  false, true, true,  2},
    // VTE 0.70.6 (xfce4-terminal 1.0.4, sakura 3.8.6) repeats any glyph (box,
    // shade and accented ones seen, on coloured backgrounds too) but stops
    // a repeat at the margin.
    {"VTE",          nullptr,         0,   Da2(65),              -1,  nullptr,    Repeats::Any,   false, true,  true,  true,  true},
    // mlterm 3.9.0 repeats any glyph, wrapping past the margin; no Ss in
    // its terminfo entry, yet it takes the shapes.
    {"mlterm",       nullptr,         0,   Da2(24),              -1,  nullptr,    Repeats::Any,   true,  true,  false, true,  true},
    // alacritty 0.11.0 repeats any glyph, wrapping past the margin.
    {"alacritty",    nullptr,         0,   Da2Exactly(0, 1700),  -1,  nullptr,    Repeats::Any,   true,  true,  true,  true,  true},
    // qterminal 1.2.0 and cool-retro-term 1.2.0 (which ignores shapes)
    // repeat any glyph, wrapping past the margin.
    {"qterminal",    nullptr,         0,   Da2Exactly(0, 115),   -1,  nullptr,    Repeats::Any,   true,  false, false, true,  true},
    // mosh 1.4.0 ignores REP: the rest of the row would shift.
    {"mosh",         nullptr,         0,   Da2Exactly(1, 10),    -1,  nullptr,    Repeats::None,  false, false, false, true,  true},
    // st 0.9 answers every query with one DA1. It repeats any glyph,
    // wrapping past the margin, through xterm's REP, which its own entry
    // does not name.
    {"st",           nullptr,         0,   kNoDa2,               6,   nullptr,    Repeats::Any,   true,  false, false, true,  true, -1, true},
    // dvtm 0.15 answers nothing; its entry has neither rep nor Ss.
    {"dvtm",         nullptr,         0,   kNoDa2,               -1,  InDvtm,     Repeats::None,  false, false, false, true,  false},
    {"unknown",      nullptr,         0,   kNoDa2,               -1,  nullptr,    Repeats::None,  false, false, false, true,  false},
};

const KnownTerminal& Unknown() { return kKnownTerminals[std::size(kKnownTerminals) - 1]; }

bool VersionMatches(const KnownTerminal& row, const std::string& version) {
  return row.VersionPrefix != nullptr && version.rfind(row.VersionPrefix, 0) == 0 &&
         VersionNumber(version, std::string(row.VersionPrefix).size()) >= row.MinVersion;
}

bool SecondaryMatches(const KnownTerminal& row, const std::vector<int>& da2) {
  if (row.Secondary.Type < 0 || da2.empty() || da2[0] != row.Secondary.Type) return false;
  const int version = da2.size() > 1 ? da2[1] : 0;
  return version >= row.Secondary.MinVersion && version <= row.Secondary.MaxVersion;
}

const KnownTerminal& Identify(const TerminalIdentity& id, const Environment& env) {
  // Answers first: they come from the terminal itself, where the
  // environment may have been inherited from somewhere else. A terminal
  // that gives its name is known by it or not at all.
  if (!id.Version.empty()) {
    for (const KnownTerminal& row : kKnownTerminals)
      if (VersionMatches(row, id.Version)) return row;
    return Unknown();
  }
  if (!id.Secondary.empty()) {
    for (const KnownTerminal& row : kKnownTerminals)
      if (SecondaryMatches(row, id.Secondary)) return row;
    return Unknown();
  }
  if (id.PrimarySeen) {
    for (const KnownTerminal& row : kKnownTerminals)
      if (row.OnlyPrimary >= 0 && id.Primary == std::vector<int>{row.OnlyPrimary} && id.SyncState < 0) return row;
    return Unknown();
  }
  for (const KnownTerminal& row : kKnownTerminals)
    if (row.FromEnvironment != nullptr && row.FromEnvironment(env)) return row;
  return Unknown();
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string IdentityQueries(bool mouse) {
  return std::string("\x1b[>q\x1b[>c\x1b[?2026$p\x1bP$q q\x1b\\") + (mouse ? "\x1b[?1006$p" : "") + "\x1b[c";
}

// A double horizontal line, the commonest glyph of the frames.
std::string WidthProbe(const std::string& moveThere) { return moveThere + "\xe2\x95\x90\x1b[6n"; }

void TerminalIdentity::Absorb(const TerminalReply& reply) {
  switch (reply.What) {
    case TerminalReply::Kind::Version:
      Version = reply.Text;
      break;
    case TerminalReply::Kind::SecondaryAttributes:
      Secondary = reply.Params;
      if (Secondary.empty()) Secondary.push_back(0);
      break;
    case TerminalReply::Kind::Mode:
      if (reply.Params.size() >= 2 && reply.Params[0] == kSyncMode) SyncState = reply.Params[1];
      if (reply.Params.size() >= 2 && reply.Params[0] == kSgrMouseMode) MouseState = reply.Params[1];
      break;
    case TerminalReply::Kind::CursorStyle:
      CursorStyleAnswered = true;
      CursorStyle = reply.Params.empty() ? -1 : reply.Params[0];
      break;
    case TerminalReply::Kind::PrimaryAttributes:
      Primary = reply.Params;
      PrimarySeen = true;
      break;
    case TerminalReply::Kind::CursorPosition:
      // The glyph went out from the first column; only the probe's answer counts.
      if (BoxGlyphCells == 0 && reply.Params.size() == 2 && reply.Params[1] >= 2) BoxGlyphCells = reply.Params[1] - 1;
      break;
  }
}

Environment EnvironmentHere() {
  Environment env;
  env.Utf8 = IsUtf8Codeset(LocaleCodeset());
  env.Term = Variable("TERM");
  env.Tmux = std::getenv("TMUX") != nullptr;
  env.Screen = std::getenv("STY") != nullptr;
  env.TermProgram = Variable("TERM_PROGRAM");
  env.NoColor = NoColorRequested(std::getenv("NO_COLOR"));
  return env;
}

ProvenFeatures ProvenFeaturesOf(const TerminalCaps& terminfo, const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  ProvenFeatures proven;
  proven.Decscusr = known.Decscusr && !terminfo.Has(Cap::Ss);
  proven.SeStandIn = known.SeStandIn;
  proven.NoBackColorErase = !known.Bce;
  // 1 set, 2 reset: the terminal knows the mode; 0 unknown, 3 and 4
  // permanent, where switching it does nothing.
  proven.Synchronized = identity.SyncState == 1 || identity.SyncState == 2;
  proven.NoRepeat = known.Repeat == Repeats::None;
  proven.XtermRepeat = known.XtermRepeat && !terminfo.Has(Cap::rep);
  return proven;
}

TerminalCaps PatchedCaps(TerminalCaps caps, const ProvenFeatures& proven) {
  if (proven.Decscusr) caps.Set(Cap::Ss, kDecscusr);
  // Se is one fixed shape (a steady block in xterm's entry), whatever the
  // user's profile has; where terminfo has none, the shape sequence's own.
  if (caps.Has(Cap::Ss) && !caps.Has(Cap::Se))
    caps.Set(Cap::Se, ExpandCap(caps.Get(Cap::Ss), proven.SeStandIn >= 0 ? proven.SeStandIn : 0));
  if (proven.NoBackColorErase) caps.BackColorErase = false;
  if (proven.Synchronized) caps.Set(Cap::Sync, kSync);
  else caps.Clear(Cap::Sync);
  if (proven.NoRepeat) caps.Clear(Cap::rep);
  if (proven.XtermRepeat) caps.Set(Cap::rep, kXtermRep);
  return caps;
}

WriterOptions ChooseWriterOptions(const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  WriterOptions options;
  options.Unicode = env.Utf8;
  options.Repeat = caps.Has(Cap::rep) ? known.Repeat : Repeats::None;
  options.RepeatWraps = known.Wraps;
  options.NoColor = env.NoColor;
  options.WideBoxGlyphs = env.Utf8 && identity.BoxGlyphCells >= 2;
  return options;
}

bool ReportsSgrMouse(const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  return &known == &Unknown() ? Switchable(identity.MouseState) : known.SgrMouse;
}

OwnShape OwnShapeOf(const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  return {identity.CursorStyle, known.ZeroIsOwn};
}

std::string IdentifiedTerminal(const TerminalIdentity& identity, const Environment& env) {
  return Identify(identity, env).Name;
}

TerminalRow RowOf(const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  return {known.Name, &known != &Unknown(), known.Repeat, known.ZeroIsOwn, known.SeStandIn};
}

