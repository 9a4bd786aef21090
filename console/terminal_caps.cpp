// The only file that includes term.h: its macros (lines, columns, bell...)
// would clash with ordinary names anywhere else.
#include "terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <array>

namespace {

// Everything the backend asks for. Extended names (kLFT5, Ss, BE...) are
// looked up the same way; terminfo answers them when the entry has them.
constexpr std::array kStringNames = {
    "smcup", "rmcup", "smkx",  "rmkx",  "cup",   "hpa",   "vpa",   "cuf",   "cub",   "cuu",
    "cud",   "cuf1",  "cub1",  "cuu1",  "cud1",  "cr",    "home",  "clear", "el",    "sgr0",
    "setaf", "setab", "setf",  "setb",  "bold",  "blink", "rev",   "civis", "cnorm", "cvvis",
    "Ss",    "Se",    "rep",   "bel",   "BE",    "BD",    "PS",    "PE",    "kcuu1", "kcud1",
    "kcub1", "kcuf1", "khome", "kend",  "kich1", "kdch1", "kpp",   "knp",   "kcbt",  "kbs",
    "kent",  "kf1",   "kf2",   "kf3",   "kf4",   "kf5",   "kf6",   "kf7",   "kf8",   "kf9",
    "kf10",  "kf11",  "kf12",  "kLFT5", "kRIT5", "kEND5", "kHOM5", "kcbt2", "ka1",   "ka3",
    "kb2",   "kc1",   "kc3",   "ech",   "acsc",  "smacs", "rmacs", "enacs",
};

std::string WithoutPadding(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* close = p + 2;
      while (*close && *close != '>') ++close;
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

const std::string& TerminalCaps::Get(std::string_view name) const {
  static const std::string kNone;
  const auto it = Strings.find(name);
  return it == Strings.end() ? kNone : it->second;
}

std::optional<TerminalCaps> LoadTerminalCaps(const char* term, int fd) {
  int status = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term, fd, &status) != OK) return std::nullopt;
  TerminalCaps caps;
  caps.Name = termname();
  caps.Colors = tigetnum("colors") > 0 ? tigetnum("colors") : 0;
  caps.AutoMargins = tigetflag("am") > 0;
  caps.NewlineGlitch = tigetflag("xenl") > 0;
  caps.BackColorErase = tigetflag("bce") > 0;
  for (const char* name : kStringNames) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0') continue;
    caps.Strings.emplace(name, value);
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
