#include "terminal/terminal_modes.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "terminal/output/cursor_look.h"

namespace {

// The DEC private mode for bracketed paste, for terminals whose terminfo
// entry does not name it; those that lack it ignore it.
constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";

// The string cut into its sequences: CSI ... final, ESC and a designation,
// ESC and one byte, or a single byte.
std::vector<std::string> Sequences(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    size_t end = i + 1;
    if (s[i] == '\x1b' && i + 1 < s.size()) {
      if (s[i + 1] == '[') {
        end = i + 2;
        while (end < s.size() && (s[end] < 0x40 || s[end] > 0x7E)) ++end;
        end = std::min(end + 1, s.size());
      } else {
        end = i + ((s[i + 1] == '(' || s[i + 1] == ')') ? 3 : 2);
      }
    }
    end = std::min(end, s.size());
    out.push_back(s.substr(i, end - i));
    i = end;
  }
  return out;
}

bool IsPrivateMode(const std::string& seq) {
  if (seq.size() < 5 || seq.compare(0, 3, "\x1b[?") != 0 || (seq.back() != 'h' && seq.back() != 'l')) return false;
  return seq.find_first_not_of("0123456789;", 3) == seq.size() - 1;
}

// Sequences that mean the same before or after a mode change: the keypad,
// the title stack, the pen, the cursor shape, character sets.
bool Commutes(const std::string& seq) {
  if (seq == "\x1b=" || seq == "\x1b>" || IsPrivateMode(seq)) return true;
  if (seq.size() == 3 && (seq[1] == '(' || seq[1] == ')')) return true;
  if (seq.size() < 3 || seq.compare(0, 2, "\x1b[") != 0) return false;
  const char final = seq.back();
  if (final == 'm' || final == 't') return seq.find_first_not_of("0123456789;", 2) == seq.size() - 1;
  return final == 'q' && seq.size() >= 4 && seq[seq.size() - 2] == ' ';
}

// The window title pushed on the terminal's title stack (XTWINOPS 22) and
// popped again (23), as xterm's smcup and rmcup do: the program never sets
// a title, so there is nothing to keep.
bool IsTitleStack(const std::string& seq) {
  return seq.size() >= 5 && seq.compare(0, 2, "\x1b[") == 0 && seq.back() == 't' &&
         (seq.compare(2, 3, "22;") == 0 || seq.compare(2, 3, "23;") == 0) &&
         seq.find_first_not_of("0123456789;", 2) == seq.size() - 1;
}

// A DEC private mode set (or reset) joins the one before it where only
// sequences that do not care lie between: ECMA-48 lets one sequence carry
// several modes, applied in order. The title stack is left out.
std::string JoinPrivateModes(const std::string& s) {
  std::vector<std::string> seqs = Sequences(s);
  for (std::string& seq : seqs)
    if (IsTitleStack(seq)) seq.clear();
  for (size_t i = 0; i < seqs.size(); ++i) {
    if (!IsPrivateMode(seqs[i])) continue;
    for (size_t j = i; j-- > 0;) {
      if (IsPrivateMode(seqs[j]) && seqs[j].back() == seqs[i].back()) {
        const std::string more = seqs[i].substr(3, seqs[i].size() - 4);
        seqs[j].insert(seqs[j].size() - 1, 1, ';');
        seqs[j].insert(seqs[j].size() - 1, more);
        seqs[i].clear();
        break;
      }
      if (!seqs[j].empty() && !Commutes(seqs[j])) break;
    }
  }
  std::string out;
  for (const std::string& seq : seqs) out += seq;
  return out;
}

// The mouse: presses and releases (1000) reported in the SGR form (1006),
// which carries any column. The form first, so that no press comes in the
// old one; off in the other order.
constexpr const char* kMouseOn = "\x1b[?1006h\x1b[?1000h";
constexpr const char* kMouseOff = "\x1b[?1000l\x1b[?1006l";

}  // namespace

termios RawModes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG off: Ctrl-C and Ctrl-Z arrive as bytes and are handled as keys.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool SetModesAtOnce(int fd, const termios& modes, const std::function<void()>& interrupted) {
  while (tcsetattr(fd, TCSANOW, &modes) != 0) {
    if (errno != EINTR) return false;
    interrupted();
  }
  return true;
}

std::string MouseOnBytes() { return kMouseOn; }

std::string SetupBytes(const TerminalCaps& caps, const WriterOptions& options, bool mouse) {
  std::string setup = ExpandCap(caps.Get(Cap::smcup)) + ExpandCap(caps.Get(Cap::smkx)) +
                      (caps.Has(Cap::BE) ? ExpandCap(caps.Get(Cap::BE)) : kPasteOn);
  // The line-drawing set must be made reachable before smacs means anything.
  if (!options.Unicode) setup += ExpandCap(caps.Get(Cap::enacs));
  if (mouse) setup += kMouseOn;
  return JoinPrivateModes(setup);
}

std::string RestoreBytes(const TerminalCaps& caps, const WriterOptions& options, const OwnShape& own, bool mouse) {
  const CursorLook look = CursorLookFor(caps, own);
  // The pen is reset on every terminal: leaving the alternate screen brings
  // back the one saved on entering it only where the terminal keeps one
  // (GNU screen without altscreen, mosh and xterm with titeInhibit do not),
  // and the shell would go on in the program's last colours.
  std::string restore = ExpandCap(caps.Get(Cap::sgr0)) + look.Show;
  if (!options.Unicode) restore += ExpandCap(caps.Get(Cap::rmacs));
  restore += look.ShapeReset + (caps.Has(Cap::BD) ? ExpandCap(caps.Get(Cap::BD)) : kPasteOff) +
             ExpandCap(caps.Get(Cap::rmkx)) + ExpandCap(caps.Get(Cap::rmcup));
  if (mouse) restore += kMouseOff;
  return JoinPrivateModes(restore);
}
