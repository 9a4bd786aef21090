// The fixed strings, and the look at rep that decides whether any glyph can
// stand before its tail.
#include "terminal/output/frame_prices.h"

#include <string_view>

const std::string FramePrices::kNone;

std::string Cheapest::Times(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

FramePrices::FramePrices(const TerminalCaps& caps) : caps_(caps) { Reload(); }

// What was expanded on demand.
void FramePrices::Forget() {
  for (auto* table : {&cuf_, &cub_, &ech_, &ich_, &dch_, &hpa_}) table->fill(std::nullopt);
  for (auto* table : {&cud_, &cuu_, &vpa_}) table->fill(std::nullopt);
  cup_.fill(std::nullopt);
  fg_.fill(std::nullopt);
  bg_.fill(std::nullopt);
  repeatTail_.assign(ScreenCellCount + 1, std::nullopt);
  repeatAny_ = false;
}

void FramePrices::Reload() {
  const TerminalCaps& caps = caps_;
  ansi_ = caps.Has(Cap::setaf);
  Forget();
  auto get = [&](Cap cap, int a = 0, int b = 0) {
    return caps.Has(cap) ? ExpandCap(caps.Get(cap), a, b) : std::string();
  };
  Cr = get(Cap::cr);
  Cuf1 = get(Cap::cuf1);
  Cub1 = get(Cap::cub1);
  Cuu1 = get(Cap::cuu1);
  Cud1 = get(Cap::cud1);
  Ht = get(Cap::ht);
  Cbt = get(Cap::cbt);
  El = get(Cap::el);
  Clear = get(Cap::clear);
  Sgr0 = get(Cap::sgr0);
  SplitSgr0();
  Bold = get(Cap::bold);
  Blink = get(Cap::blink);
  Rev = get(Cap::rev);
  Dim = get(Cap::dim);
  Smul = get(Cap::smul);
  Smacs = get(Cap::smacs);
  Rmacs = get(Cap::rmacs);
  Civis = get(Cap::civis);
  Cnorm = get(Cap::cnorm);
  Cvvis = get(Cap::cvvis);
  Ich1 = get(Cap::ich1);
  Dch1 = get(Cap::dch1);
  // rep names its glyph as one byte (%c); where that byte comes first and
  // the rest repeats "the preceding character", a glyph of several UTF-8
  // bytes can take its place.
  if (caps.Has(Cap::rep)) {
    const std::string a = get(Cap::rep, 'A', 7), b = get(Cap::rep, 'B', 7);
    repeatAny_ = a.size() > 1 && a[0] == 'A' && b[0] == 'B' && a.substr(1) == b.substr(1) &&
                 a.find('A', 1) == std::string::npos;
  }
}

// setf/setb count colours in the DOS order.
const std::string& FramePrices::Foreground(int color) const {
  const int number = ansi_ || color > 15 ? color : AnsiOfDos(color);
  return Get(fg_, color, ansi_ ? Cap::setaf : Cap::setf, number);
}

const std::string& FramePrices::Background(int color) const {
  const int number = ansi_ || color > 15 ? color : AnsiOfDos(color);
  return Get(bg_, color, ansi_ ? Cap::setab : Cap::setb, number);
}

const std::string& FramePrices::RepeatTail(int n) const {
  if (!repeatAny_ || n < 2 || static_cast<size_t>(n) >= repeatTail_.size()) return kNone;
  Expanded& e = repeatTail_[static_cast<size_t>(n)];
  if (!e) e = ExpandCap(caps_.Get(Cap::rep), 'A', n).substr(1);
  return *e;
}

void FramePrices::SplitSgr0() {
  std::string pen = Sgr0;
  for (const std::string_view set : {std::string_view("\x1b(B"), std::string_view("\x0f")})
    for (size_t at; (at = pen.find(set)) != std::string::npos;) {
      pen.erase(at, set.size());
      Sgr0Sets = true;
    }
  if (pen == "\x1b[m" || pen == "\x1b[0m") Sgr0Pen = "\x1b[0m";
  else Sgr0Sets = false;
}
