// What the terminal can do, read once from terminfo and kept as plain strings
// so that the rest of the backend never touches the terminfo globals.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

struct TerminalCaps {
  std::string Name;
  int Colors = 0;
  bool AutoMargins = false;      // am: writing the last column wraps
  bool NewlineGlitch = false;    // xenl: ...but only with the next character
  bool BackColorErase = false;   // bce: erasing paints the current background
  // String capabilities by terminfo name ("cup", "kLFT5"); absent ones are
  // missing, never empty.
  std::map<std::string, std::string, std::less<>> Strings;

  const std::string& Get(std::string_view name) const;
  bool Has(std::string_view name) const { return Strings.find(name) != Strings.end(); }
};

// Reads the entry of `term` (nullptr: $TERM); fd is the terminal whose size
// terminfo may ask for. Nothing when terminfo has no such entry.
std::optional<TerminalCaps> LoadTerminalCaps(const char* term, int fd);

// A capability with its parameters filled in (tparm), padding removed.
std::string ExpandCap(const std::string& cap, int p1 = 0, int p2 = 0);
