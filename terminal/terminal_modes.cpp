#include "terminal/terminal_modes.h"

namespace {

// The DEC private mode for bracketed paste, for terminals whose terminfo
// entry does not name it; those that lack it ignore it.
constexpr const char* kPasteOn = "\x1b[?2004h";
constexpr const char* kPasteOff = "\x1b[?2004l";
// DECSCUSR 0: the terminal's own cursor shape.
constexpr const char* kShapeReset = "\x1b[0 q";

}  // namespace

std::string SetupBytes(const TerminalCaps& caps, const WriterOptions& options) {
  std::string setup = ExpandCap(caps.Get(Cap::smcup)) + ExpandCap(caps.Get(Cap::smkx)) +
                      (caps.Has(Cap::BE) ? ExpandCap(caps.Get(Cap::BE)) : kPasteOn);
  // The line-drawing set must be made reachable before smacs means anything.
  if (!options.Unicode) setup += ExpandCap(caps.Get(Cap::enacs));
  return setup;
}

std::string RestoreBytes(const TerminalCaps& caps, const WriterOptions& options) {
  std::string restore = ExpandCap(caps.Get(Cap::sgr0)) + ExpandCap(caps.Get(Cap::cnorm));
  if (!options.Unicode) restore += ExpandCap(caps.Get(Cap::rmacs));
  if (caps.Has(Cap::Ss))
    restore += caps.Has(Cap::Se) ? ExpandCap(caps.Get(Cap::Se)) : ExpandCap(caps.Get(Cap::Ss), 0);
  else if (options.Decscusr)
    restore += kShapeReset;
  restore += (caps.Has(Cap::BD) ? ExpandCap(caps.Get(Cap::BD)) : kPasteOff) + ExpandCap(caps.Get(Cap::rmkx)) +
             ExpandCap(caps.Get(Cap::rmcup));
  return restore;
}
