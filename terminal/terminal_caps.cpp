// The only file that includes term.h: its macros (lines, columns, bell...)
// would clash with ordinary names anywhere else.
#include "terminal/terminal_caps.h"

#include <curses.h>
#include <term.h>


namespace {

// Drops terminfo delay marks such as $<5>, so "ab$<5>c" becomes "abc"; they are instructions for
// tputs, not bytes for the terminal.
std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close && *close != '>') ++close;
      // Without a closing '>' the "$<" is ordinary text and is kept.
      if (*close) {
        p = close;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

}  // namespace

const std::string& TerminalCaps::Get(Cap cap) const {
  // Static because Get returns a reference, which must outlive the call.
  static const std::string kNone;
  const auto& value = Strings[static_cast<size_t>(cap)];
  return value ? *value : kNone;
}

std::optional<TerminalCaps> LoadTerminalCaps(const char* term, int fd) {
  int status = 0;
  // setupterm replaces the global cur_term, so the caller's entry is kept here and put back before
  // returning.
  TERMINAL* previous = cur_term;
  // With a null status pointer setupterm would print a message and exit the process on failure.
  if (setupterm(term, fd, &status) != OK) return std::nullopt;
  TerminalCaps caps;
  caps.Name = termname();
  // tigetnum gives a negative number for an absent capability, stored as 0.
  caps.Colors = tigetnum("colors") > 0 ? tigetnum("colors") : 0;
  caps.AutoMargins = tigetflag("am") > 0;
  caps.NewlineGlitch = tigetflag("xenl") > 0;
  caps.BackColorErase = tigetflag("bce") > 0;
  caps.TabWidth = tigetnum("it") > 0 ? tigetnum("it") : 0;
  for (size_t i = 0; i < kCapCount; ++i) {
    const char* value = tigetstr(kCapNames[i]);
    // tigetstr returns -1 for a name that is not a string capability and null for an absent one.
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') continue;
    caps.Strings[i] = value;
  }
  // The strings are copied; the entry itself is not needed any more.
  del_curterm(set_curterm(previous));
  return caps;
}

std::string ExpandCap(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  const char* text = tiparm(cap.c_str(), p1, p2);
  return text ? WithoutPadding(text) : std::string();
}

std::optional<TerminalCaps> LoadUsableTerminalCaps(int fd) {
  std::optional<TerminalCaps> caps = LoadTerminalCaps(nullptr, fd);
  if (!caps || !caps->Has(Cap::cup)) caps = LoadTerminalCaps("vt100", fd);
  return caps;
}
