#include "terminal/terminal_identity.h"

#include <algorithm>
#include <cstdlib>

#include "terminal/input_charset.h"
#include "terminal/sequence_lexer.h"

namespace {

using Repeats = WriterOptions::Repeats;

// DA2 reports a terminal-type number first; these are the ones that name a
// program rather than a DEC model.
constexpr int kDa2Tmux = 84;    // 'T'
constexpr int kDa2Screen = 83;  // 'S'
constexpr int kDa2Rxvt = 85;    // 'U', rxvt-unicode

constexpr int kSyncMode = 2026;

// Every choice the answers make, with the answer that selects it. A terminal
// is known by the first row that matches; anything else keeps the
// conservative set (the last row).
//
// Repeat: whether REP may repeat any glyph, only an ASCII one (what ncurses
//   assumes), or nothing. Some terminals that accept REP repeat only what
//   they stored as a one-byte character.
// Wraps: whether REP goes on into the next row past the last column, as
//   printing does (tmux 3.3 stops at the margin).
// Decscusr: whether the terminal obeys CSI Ps SP q for the cursor shape
//   where its terminfo entry has no Ss.
// Bce: whether erasing paints the pen's background where terminfo says so
//   (screen erases in the default background unless its bce option is on).
// Synchronized output is not in the table: it follows the terminal's own
//   report of mode 2026 (DECRPM state 1 set or 2 reset), whoever it is.
struct KnownTerminal {
  const char* Name;
  const char* VersionPrefix;  // XTVERSION starts with this; nullptr: not asked
  int MinVersion;             // ...with at least this version (major * 100 + minor); 0: any
  int Secondary;              // or DA2 first parameter; -1: not asked
  bool (*FromEnvironment)(const Environment&);  // or, without any answer, this
  Repeats Repeat;
  bool Wraps;
  bool Decscusr;
  bool Bce;
};

bool InTmux(const Environment& env) { return env.Tmux || env.TermProgram == "tmux"; }
bool InScreen(const Environment& env) { return env.Screen; }

constexpr KnownTerminal kKnownTerminals[] = {
    // name           XTVERSION     min  DA2         environment REP             wraps  DECSCUSR bce
    {"xterm",         "XTerm(",     0,   -1,         nullptr,    Repeats::Any,   true,  true,  true},
    {"xterm.js",      "xterm.js(",  0,   -1,         nullptr,    Repeats::Any,   false, true,  true},
    // tmux up to 3.4 keeps only a one-byte glyph as the one to repeat.
    {"tmux",          "tmux ",      305, -1,         nullptr,    Repeats::Any,   false, true,  true},
    {"tmux",          "tmux ",      0,   -1,         nullptr,    Repeats::Ascii, false, true,  true},
    {"tmux",          nullptr,      0,   kDa2Tmux,   InTmux,     Repeats::Ascii, false, true,  true},
    // screen has no REP, passes no cursor shape on and erases in the
    // default background.
    {"screen",        nullptr,      0,   kDa2Screen, InScreen,   Repeats::None,  false, false, false},
    // rxvt-unicode 9.30 ignores REP.
    {"rxvt-unicode",  nullptr,      0,   kDa2Rxvt,   nullptr,    Repeats::None,  false, true,  true},
    {"unknown",       nullptr,      0,   -1,         nullptr,    Repeats::Ascii, false, false, true},
};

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

const KnownTerminal& Identify(const TerminalIdentity& id, const Environment& env) {
  // Answers first: they come from the terminal itself, where the
  // environment may have been inherited from somewhere else.
  for (const KnownTerminal& row : kKnownTerminals) {
    if (row.VersionPrefix != nullptr && id.Version.rfind(row.VersionPrefix, 0) == 0 &&
        VersionNumber(id.Version, std::string(row.VersionPrefix).size()) >= row.MinVersion)
      return row;
    if (row.Secondary >= 0 && !id.Secondary.empty() && id.Secondary[0] == row.Secondary) return row;
  }
  const bool answered = !id.Version.empty() || !id.Secondary.empty();
  if (!answered)
    for (const KnownTerminal& row : kKnownTerminals)
      if (row.FromEnvironment != nullptr && row.FromEnvironment(env)) return row;
  return kKnownTerminals[std::size(kKnownTerminals) - 1];
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string IdentityQueries() { return "\x1b[>q\x1b[>c\x1b[?2026$p\x1b[c"; }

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
      break;
    case TerminalReply::Kind::PrimaryAttributes:
      PrimarySeen = true;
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
  return env;
}

WriterOptions ChooseWriterOptions(const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  WriterOptions options;
  options.Unicode = env.Utf8;
  options.Repeat = caps.Has(Cap::rep) ? known.Repeat : Repeats::None;
  options.RepeatWraps = known.Wraps;
  options.Decscusr = known.Decscusr && !caps.Has(Cap::Ss);
  options.NoBackColorErase = !known.Bce;
  // 1 set, 2 reset: the terminal knows the mode; 0 unknown, 3 and 4
  // permanent, where switching it does nothing.
  options.Synchronized = identity.SyncState == 1 || identity.SyncState == 2;
  return options;
}

std::string IdentifiedTerminal(const TerminalIdentity& identity, const Environment& env) {
  const KnownTerminal& known = Identify(identity, env);
  std::string name = known.Name;
  if (known.VersionPrefix != nullptr) name += " " + identity.Version;
  return name;
}
