// What the terminal can do, read once from terminfo and kept as plain strings
// so that the rest of the backend never touches the terminfo globals.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Every string capability the backend asks for, by its terminfo name.
// Extended names (kLFT5, Ss, BE...) are looked up the same way; terminfo
// answers them when the entry has them. A misspelt name does not compile.
#define JOINKIT_STRING_CAPS(X)                                                                            \
  X(smcup) X(rmcup) X(smkx) X(rmkx) X(cup) X(hpa) X(vpa) X(cuf) X(cub) X(cuu) X(cud) X(cuf1) X(cub1)     \
  X(cuu1) X(cud1) X(cr) X(home) X(clear) X(el) X(ed) X(sgr0) X(setaf) X(setab) X(setf) X(setb) X(bold)  \
  X(blink) X(rev) X(civis) X(cnorm) X(cvvis) X(Ss) X(Se) X(rep) X(bel) X(BE) X(BD) X(PS) X(PE)          \
  X(kcuu1) X(kcud1) X(kcub1) X(kcuf1) X(khome) X(kend) X(kich1) X(kdch1) X(kpp) X(knp) X(kcbt) X(kbs)    \
  X(kent) X(kf1) X(kf2) X(kf3) X(kf4) X(kf5) X(kf6) X(kf7) X(kf8) X(kf9) X(kf10) X(kf11) X(kf12)        \
  X(kLFT5) X(kRIT5) X(kEND5) X(kHOM5) X(kcbt2) X(ka1) X(ka3) X(kb2) X(kc1) X(kc3) X(ech) X(acsc)         \
  X(smacs) X(rmacs) X(enacs) X(ich) X(ich1) X(dch) X(dch1) X(ht) X(cbt) X(smir) X(rmir) X(dim)        \
  X(smul) X(Sync)

enum class Cap : uint8_t {
#define JOINKIT_CAP_ENUM(name) name,
  JOINKIT_STRING_CAPS(JOINKIT_CAP_ENUM)
#undef JOINKIT_CAP_ENUM
};

inline constexpr const char* kCapNames[] = {
#define JOINKIT_CAP_NAME(name) #name,
    JOINKIT_STRING_CAPS(JOINKIT_CAP_NAME)
#undef JOINKIT_CAP_NAME
};
inline constexpr size_t kCapCount = std::size(kCapNames);

constexpr const char* CapName(Cap cap) { return kCapNames[static_cast<size_t>(cap)]; }

struct TerminalCaps {
  std::string Name;
  int Colors = 0;
  int TabWidth = 0;              // it: columns between the initial tab stops, 0 unknown
  bool AutoMargins = false;      // am: writing the last column wraps
  bool NewlineGlitch = false;    // xenl: ...but only with the next character
  bool BackColorErase = false;   // bce: erasing paints the current background
  // Absent capabilities are nullopt, never an empty string.
  std::array<std::optional<std::string>, kCapCount> Strings;

  bool Has(Cap cap) const { return Strings[static_cast<size_t>(cap)].has_value(); }
  // The capability's string, or "" where the terminal lacks it: for strings
  // whose absence simply means nothing is sent. Use Has to tell them apart.
  const std::string& Get(Cap cap) const;
  void Set(Cap cap, std::string value) { Strings[static_cast<size_t>(cap)] = std::move(value); }
  void Clear(Cap cap) { Strings[static_cast<size_t>(cap)].reset(); }
};

// Reads the entry of `term` (nullptr: $TERM); fd is the terminal whose size
// terminfo may ask for. Nothing when terminfo has no such entry.
std::optional<TerminalCaps> LoadTerminalCaps(const char* term, int fd);

// The entry of $TERM or, where it has none that can move the cursor, the
// plainest one (vt100), so that an unknown TERM still gets a usable screen.
std::optional<TerminalCaps> LoadUsableTerminalCaps(int fd);

// A capability with its parameters filled in (tparm), padding removed.
std::string ExpandCap(const std::string& cap, int p1 = 0, int p2 = 0);
