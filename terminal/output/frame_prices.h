// Every sequence the frame writer may send, expanded from terminfo once per
// terminal and parameter: the fixed strings at once, each parameterised one
// for a value an 80x25 screen asks of it the first time it is asked. Pricing
// a move is then adding lengths, and only the cheapest way is built.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "terminal/terminal_caps.h"

// DOS numbers blue 1, cyan 3, red 4 and brown 6 where ANSI has red, brown,
// blue and cyan; the swap is its own inverse.
inline constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// The same for the sixteen colours, bright ones 8 on.
constexpr int AnsiOfDos(int color) { return kAnsiOfDos[color & 7] + (color & 8); }

// The price of a way there is none.
inline constexpr size_t kNoWay = SIZE_MAX;

// Keeps the cheapest of the ways offered. Each way comes priced by its
// length and is built only when it beats the best so far; an empty string
// stands for a capability the terminal lacks.
class Cheapest {
 public:
  // Only ways cheaper than `within` are taken.
  explicit Cheapest(size_t within = kNoWay) : price_(within) {}
  template <typename Build>
  void Offer(size_t price, Build build) {
    if (price >= price_) return;
    price_ = price;
    best_ = build();
    times_ = nullptr;
  }
  void Offer(const std::string& way) {
    if (!way.empty()) Offer(way.size(), [&] { return way; });
  }
  // s sent n times, built only if it is still the best when taken: s must
  // outlive the offer (the prices' own strings do).
  void OfferTimes(const std::string& s, int n) {
    const size_t price = s.size() * static_cast<size_t>(n);
    if (s.empty() || price >= price_) return;
    price_ = price;
    times_ = &s;
    count_ = n;
  }
  static std::string Times(const std::string& s, int n);
  bool Found() const { return times_ || !best_.empty(); }
  size_t Price() const { return price_; }
  std::string Take() { return times_ ? Times(*times_, count_) : std::move(best_); }

 private:
  size_t price_ = kNoWay;
  std::string best_;
  const std::string* times_ = nullptr;  // the best is these, count_ times
  int count_ = 0;
};

class FramePrices {
 public:
  // caps must outlive the prices.
  explicit FramePrices(const TerminalCaps& caps);
  // Everything expanded again: the capabilities changed (the terminal's
  // answers patched them).
  void Reload();

  // An absent capability is the empty string, as TerminalCaps::Get has it.
  std::string Cr, Cuf1, Cub1, Cuu1, Cud1, Ht, Cbt, El, Clear, Sgr0, Bold, Blink, Rev, Dim, Smul, Smacs, Rmacs, Civis,
      Cnorm, Cvvis, Ich1, Dch1;

  // sgr0 as the pen's part alone, "\e[0m", which joins with the SGR of the
  // new pen: where sgr0 is that and at most a choice of the ASCII
  // character set (xterm's ESC ( B), which a terminal whose set is known
  // to be ASCII already needs no more. Empty where sgr0 is anything else;
  // Sgr0Sets says whether it chooses the set.
  std::string Sgr0Pen;
  bool Sgr0Sets = false;

  // By count, 1 to 80 across and 1 to 25 down; by column and row from 1.
  // Nothing (empty) outside the screen.
  const std::string& Cuf(int n) const { return Get(cuf_, n, Cap::cuf, n); }
  const std::string& Cub(int n) const { return Get(cub_, n, Cap::cub, n); }
  const std::string& Cud(int n) const { return Get(cud_, n, Cap::cud, n); }
  const std::string& Cuu(int n) const { return Get(cuu_, n, Cap::cuu, n); }
  const std::string& Ech(int n) const { return Get(ech_, n, Cap::ech, n); }
  const std::string& Ich(int n) const { return Get(ich_, n, Cap::ich, n); }
  const std::string& Dch(int n) const { return Get(dch_, n, Cap::dch, n); }
  const std::string& Hpa(int column) const { return Get(hpa_, column, Cap::hpa, column - 1); }
  const std::string& Vpa(int row) const { return Get(vpa_, row, Cap::vpa, row - 1); }
  const std::string& Cup(int row, int column) const {
    if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return kNone;
    return Get(cup_, CellIndex(row, column), Cap::cup, row - 1, column - 1);
  }
  // Colour numbers as the pen has them (ANSI order), in the terminal's
  // own order where it has only setf and setb.
  const std::string& Foreground(int color) const;
  const std::string& Background(int color) const;
  // What follows a glyph to show it n times in all (2 to the whole
  // screen), where rep names the glyph first and repeats "the preceding
  // character" after it; empty elsewhere.
  const std::string& RepeatTail(int n) const;
  bool RepeatsAnyGlyph() const { return repeatAny_; }

 private:
  void SplitSgr0();
  void Forget();
  using Expanded = std::optional<std::string>;
  static const std::string kNone;
  static constexpr int CellIndex(int row, int column) { return (row - 1) * ScreenColumns + (column - 1); }
  template <typename Table>
  const std::string& Get(Table& table, int i, Cap cap, int a, int b = 0) const {
    if (i < 0 || static_cast<size_t>(i) >= table.size()) return kNone;
    Expanded& e = table[static_cast<size_t>(i)];
    if (!e) e = caps_.Has(cap) ? ExpandCap(caps_.Get(cap), a, b) : std::string();
    return *e;
  }

  const TerminalCaps& caps_;
  bool ansi_ = false;  // setaf and setab, not setf and setb
  bool repeatAny_ = false;
  mutable std::array<Expanded, ScreenColumns + 1> cuf_, cub_, ech_, ich_, dch_, hpa_;
  mutable std::array<Expanded, ScreenRows + 1> cud_, cuu_, vpa_;
  mutable std::array<Expanded, ScreenCellCount> cup_;
  mutable std::array<Expanded, 256> fg_, bg_;
  mutable std::vector<Expanded> repeatTail_;
};
