// The search behind the limit: a shortest path over the screen in writing
// order. A node is "every cell before index i shows what it should, the
// cursor stands here, the pen is this"; an edge is one operation: write a
// run of cells in one pen (REP inside it, across line ends where the
// terminal wraps), erase a run (ECH, EL, ED), or shift the rest of a row
// sideways (ICH, DCH). Moves between operations take the cheapest of every
// cursor motion terminfo has, tabs included, or rewrite the cells in
// between. Whole-screen alternatives (clear with the commonest background,
// then draw) and the sideways shifts are separate runs of the same search;
// the cheapest answer is replayed on the test terminal.
#include "limit_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/output/frame_prices.h"

// Every capability string the search uses, expanded once: the fixed ones
// the frame writer sends (Cr, Cuf1, Ht, El, Clear, Civis...) as it has them,
// and the rest here.
struct LimitStrings : FramePrices {
  std::string Home, Ed, Show;
  std::array<std::string, ScreenColumns + 1> Cuf, Cub, Hpa, Ich, Dch;
  std::array<std::string, ScreenRows + 1> Cuu, Cud, Vpa;
  std::array<std::array<std::string, ScreenColumns + 1>, ScreenRows + 1> Cup;
  std::array<std::string, ScreenColumns + 1> Ech;
  std::vector<std::string> RepTail;  // what follows the glyph to show it n times
  std::array<std::string, 8> Ss;

  explicit LimitStrings(const TerminalCaps& caps) : FramePrices(caps) {
    auto get = [&](Cap cap, int a = 0, int b = 0) {
      return caps.Has(cap) ? ExpandCap(caps.Get(cap), a, b) : std::string();
    };
    Home = get(Cap::home);
    Ed = get(Cap::ed);
    // cnorm's blink half is what the shape sets anyway; DECTCEM shows it.
    Show = caps.Has(Cap::cnorm) ? "\x1b[?25h" : std::string();
    for (int n = 1; n <= ScreenColumns; ++n) {
      Cuf[n] = get(Cap::cuf, n);
      Cub[n] = get(Cap::cub, n);
      Hpa[n] = get(Cap::hpa, n - 1);
      Ech[n] = get(Cap::ech, n);
      Ich[n] = n == 1 && caps.Has(Cap::ich1) ? get(Cap::ich1) : get(Cap::ich, n);
      Dch[n] = n == 1 && caps.Has(Cap::dch1) ? get(Cap::dch1) : get(Cap::dch, n);
    }
    for (int n = 1; n <= ScreenRows; ++n) {
      Cuu[n] = get(Cap::cuu, n);
      Cud[n] = get(Cap::cud, n);
      Vpa[n] = get(Cap::vpa, n - 1);
      for (int c = 1; c <= ScreenColumns; ++c) Cup[n][c] = get(Cap::cup, n - 1, c - 1);
    }
    RepTail.assign(ScreenCellCount + 1, std::string());
    if (caps.Has(Cap::rep)) {
      for (int n = 2; n <= ScreenCellCount; ++n) {
        const std::string a = ExpandCap(caps.Get(Cap::rep), 'A', n);
        const std::string b = ExpandCap(caps.Get(Cap::rep), 'B', n);
        // Only where the glyph comes first and the rest repeats it.
        if (a.size() > 1 && a[0] == 'A' && b[0] == 'B' && a.substr(1) == b.substr(1)) RepTail[n] = a.substr(1);
      }
    }
    if (caps.Has(Cap::Ss))
      for (int s = 0; s < 8; ++s) Ss[static_cast<size_t>(s)] = get(Cap::Ss, s);
  }
};

namespace {

using Cell = TerminalEmulator::Cell;
constexpr int kCells = ScreenCellCount;
constexpr char32_t kUnknownGlyph = 0x110000;  // no terminal shows this
constexpr int kInfinite = 1 << 28;
// Nodes costing this much more than the cheapest one at the same place are
// dropped: no later move or pen change can make up for it.
constexpr int kSlack = 24;

int RowOf(int i) { return i / ScreenColumns; }
int ColumnOf(int i) { return i % ScreenColumns; }

bool BlankWant(const Cell& w) { return w.Glyph == U' ' && !w.Ink.Reverse; }

// Writing the glyph of w in pen q shows w.
bool Renders(const Cell& w, const Pen& q) {
  if (BlankWant(w)) return !q.Reverse && !q.Underline && q.Bg == w.Ink.Bg;
  return q == w.Ink;
}

std::string Times(const std::string& s, int n) {
  if (s.empty()) return {};
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

struct Cheapest {
  std::optional<std::string> Best;
  void Offer(const std::string& s) {
    if (!Best || s.size() < Best->size()) Best = s;
  }
  void OfferIf(bool ok, const std::string& s) {
    if (ok) Offer(s);
  }
};

void AddColor(std::vector<std::string>& params, int color, bool foreground) {
  if (color < 8) params.push_back((foreground ? "3" : "4") + std::to_string(color));
  else if (color < 16) params.push_back((foreground ? "9" : "10") + std::to_string(color - 8));
  else params.push_back((foreground ? "38;5;" : "48;5;") + std::to_string(color));
}

std::string JoinSgr(const std::vector<std::string>& params) {
  std::string out = "\x1b[";
  for (size_t k = 0; k < params.size(); ++k) out += (k ? ";" : "") + params[k];
  return out + "m";
}

// The shortest SGR from one pen to another: what changes, or a reset (0,
// as terminfo's sgr starts) and everything the new pen has.
std::string SgrBytes(const Pen& from, const Pen& to) {
  if (from == to) return {};
  auto parts = [&](const Pen& base, bool reset) {
    std::vector<std::string> p;
    if (reset) p.push_back("0");
    if (to.Bold && !base.Bold) p.push_back("1");
    if (to.Blink && !base.Blink) p.push_back("5");
    if (to.Reverse && !base.Reverse) p.push_back("7");
    if (to.Dim && !base.Dim) p.push_back("2");
    if (to.Underline && !base.Underline) p.push_back("4");
    if (to.Fg >= 0 && to.Fg != base.Fg) AddColor(p, to.Fg, true);
    if (to.Bg >= 0 && to.Bg != base.Bg) AddColor(p, to.Bg, false);
    if (reset && p.size() == 1) p.clear();  // ESC [ m
    return JoinSgr(p);
  };
  std::string reset = parts(Pen{}, true);
  const bool incremental = !(from.Bold && !to.Bold) && !(from.Blink && !to.Blink) &&
                           !(from.Reverse && !to.Reverse) && !(from.Dim && !to.Dim) &&
                           !(from.Underline && !to.Underline) && !(from.Fg >= 0 && to.Fg < 0) &&
                           !(from.Bg >= 0 && to.Bg < 0);
  if (incremental) {
    std::string step = parts(from, false);
    if (step.size() < reset.size()) return step;
  }
  return reset;
}

std::string Utf8(char32_t c) {
  std::string s;
  AppendUtf8(s, c);
  return s;
}

struct Cursor {
  int Pos = -1;  // -1: unknown
  bool Pending = false;
  bool operator==(const Cursor&) const = default;
};

int NextStop(int c) { return std::min(ScreenColumns, ((c - 1) / 8 + 1) * 8 + 1); }
int PreviousStop(int c) { return c <= 1 ? 1 : ((c - 2) / 8) * 8 + 1; }

// One run of the search from a given start.
class Search {
 public:
  struct Start {
    std::array<Cell, kCells> Shown;
    Cursor At;
    Pen Ink;
    std::string Bytes;  // what brought the terminal here (a clear)
    // Sideways shifts, each done once every cell before its At is right:
    // the cursor goes to each place in turn and sends its sequence there.
    struct Shift {
      int At = -1;
      std::vector<std::pair<int, std::string>> Steps;
    };
    std::vector<Shift> Shifts;  // in screen order, one a row
  };

  // wantCursor: where the step leaves the cursor, shown or hidden.
  Search(const LimitStrings& s, const LimitTechniques& t, bool bce, const std::array<Cell, kCells>& want,
         Cursor wantCursor)
      : s_(s), t_(t), bce_(bce), want_(want), wantCursor_(wantCursor) {}

  // The bytes of the cheapest way found, or nothing.
  std::optional<std::string> Run(const Start& start);

 private:
  enum class Kind { Begin, Carry, Write, Erase, Shift };
  struct Op {
    Kind What = Kind::Begin;
    int A = 0, E = 0;
    Pen Ink;
    std::string Bytes;  // move, pen and erase; a write's glyphs come from A..E
  };
  struct Node {
    int Cost = kInfinite;
    int Prev = -1;
    int I = 0;
    Cursor At;
    Pen Ink;
    Op How;
  };

  bool Dirty(int i) const {
    const Cell& c = shown_[static_cast<size_t>(i)];
    return !LooksTheSame(c, want_[static_cast<size_t>(i)].Glyph, want_[static_cast<size_t>(i)].Ink);
  }
  std::string Glyph(int i) const { return Utf8(want_[static_cast<size_t>(i)].Glyph); }
  std::string Rewrite(int row, int c0, int c, const Pen& ink) const;
  std::string Forward(int row, int c0, int c, const Pen& ink, bool tabs) const;
  std::string Backward(int row, int c0, int c, const Pen& ink) const;
  std::string Horizontal(int row, int c0, int c, const Pen& ink) const;
  std::string Vertical(int r0, int r) const;
  // printing: a glyph follows, so a wrap still to come takes the cursor
  // to the next row's first cell by itself.
  std::optional<std::string> Move(Cursor from, int to, const Pen& ink, bool printing = false) const;
  std::string RunBytes(int a, int e) const;
  std::string Finish(Cursor at, const Pen& ink) const;
  void Offer(int prev, int i, Cursor at, const Pen& ink, int cost, Op how);

  // Run's steps, in the order it takes them.
  void Prepare(const Start& start);
  std::vector<int> ShiftNodes(const std::vector<int>& ids, int i, const std::vector<std::pair<int, std::string>>& steps);
  void Expand(int id, const Node& node, int i);
  void Reach(int id, const Node& node, int i, int cap);
  std::vector<Pen> RunPens(const Node& node, int d, int cap) const;
  std::vector<int> WriteStarts(const Node& node, int i, int d) const;
  void OfferWrites(int id, const Node& node, int a, int d, int cap, const Pen& q, const std::string& move);
  std::vector<Pen> ErasePens(const Node& node, int bg, const std::vector<Pen>& pens) const;
  void OfferErases(int id, const Node& node, int d, int cap, const std::vector<Pen>& pens);
  std::string PathBytes() const;

  const LimitStrings& s_;
  const LimitTechniques& t_;
  bool bce_;
  const std::array<Cell, kCells>& want_;
  Cursor wantCursor_;
  std::array<Cell, kCells> shown_{};
  std::vector<Node> nodes_;
  std::vector<std::vector<int>> at_;  // nodes by index
  // One run's view of its start: the shift at each cell, the first shift
  // after each cell, the first cell from each that is not yet right.
  std::vector<int> shiftOf_, nextShift_, nextDirty_;
  // The cheapest finished path so far, and the cursor move that ends it.
  int bestCost_ = kInfinite, bestNode_ = -1;
  std::string bestTail_;
};

std::string Search::Rewrite(int row, int c0, int c, const Pen& ink) const {
  std::string out;
  for (int k = c0; k < c; ++k) {
    const int i = row * ScreenColumns + (k - 1);
    if (!Renders(want_[static_cast<size_t>(i)], ink)) return {};
    out += Glyph(i);
  }
  return out;
}

std::string Search::Forward(int row, int c0, int c, const Pen& ink, bool tabs) const {
  Cheapest best;
  const int n = c - c0;
  best.OfferIf(!s_.Cuf1.empty(), Times(s_.Cuf1, n));
  best.OfferIf(!s_.Cuf[n].empty(), s_.Cuf[n]);
  best.OfferIf(!s_.Hpa[c].empty(), s_.Hpa[c]);
  const std::string rewrite = Rewrite(row, c0, c, ink);
  best.OfferIf(!rewrite.empty(), rewrite);
  if (tabs && t_.Tabs && !s_.Ht.empty()) {
    int t = c0;
    std::string hts;
    while (NextStop(t) <= c && NextStop(t) != t) {
      t = NextStop(t);
      hts += s_.Ht;
    }
    if (!hts.empty()) {
      if (t == c) best.Offer(hts);
      else best.Offer(hts + Forward(row, t, c, ink, false));
    }
    const int over = NextStop(t);
    if (over > c) best.Offer(hts + s_.Ht + Backward(row, over, c, Pen{-2, -2}));
  }
  return best.Best.value_or(std::string());
}

// ink.Fg == -2: no rewrite (the cells ahead are not drawn yet).
std::string Search::Backward(int row, int c0, int c, const Pen& ink) const {
  Cheapest best;
  const int n = c0 - c;
  best.OfferIf(!s_.Cub1.empty(), Times(s_.Cub1, n));
  best.OfferIf(!s_.Cub[n].empty(), s_.Cub[n]);
  best.OfferIf(!s_.Hpa[c].empty(), s_.Hpa[c]);
  if (!s_.Cr.empty()) best.Offer(c == 1 ? s_.Cr : s_.Cr + Forward(row, 1, c, ink, ink.Fg != -2));
  if (t_.Tabs && !s_.Cbt.empty() && ink.Fg != -2) {
    int t = c0;
    std::string cbts;
    while (t > c) {
      t = PreviousStop(t);
      cbts += s_.Cbt;
    }
    best.Offer(t == c ? cbts : cbts + Forward(row, t, c, ink, false));
  }
  return best.Best.value_or(std::string());
}

std::string Search::Horizontal(int row, int c0, int c, const Pen& ink) const {
  if (c == c0) return {};
  return c > c0 ? Forward(row, c0, c, ink, true) : Backward(row, c0, c, ink);
}

std::string Search::Vertical(int r0, int r) const {
  if (r == r0) return {};
  Cheapest best;
  const int n = std::abs(r - r0);
  if (r > r0) {
    best.OfferIf(!s_.Cud1.empty(), Times(s_.Cud1, n));
    best.OfferIf(!s_.Cud[n].empty(), s_.Cud[n]);
  } else {
    best.OfferIf(!s_.Cuu1.empty(), Times(s_.Cuu1, n));
    best.OfferIf(!s_.Cuu[n].empty(), s_.Cuu[n]);
  }
  best.OfferIf(!s_.Vpa[r].empty(), s_.Vpa[r]);
  return best.Best.value_or(std::string());
}

// Rows and columns 1-based below; Pos is the cell index.
std::optional<std::string> Search::Move(Cursor from, int to, const Pen& ink, bool printing) const {
  if (from.Pos == to && !from.Pending) return std::string();
  if (printing && from.Pending && to == from.Pos + 1 && ColumnOf(to) == 0) return std::string();
  const int r = RowOf(to) + 1, c = ColumnOf(to) + 1;
  Cheapest best;
  best.OfferIf(!s_.Cup[r][c].empty(), s_.Cup[r][c]);
  best.OfferIf(to == 0 && !s_.Home.empty(), s_.Home);
  if (from.Pos < 0) return best.Best;
  const int r0 = RowOf(from.Pos) + 1, c0 = ColumnOf(from.Pos) + 1;
  const int row = r - 1;
  const std::string vertical = Vertical(r0, r);
  const bool canVertical = r == r0 || !vertical.empty();
  if (from.Pending) {
    // Past the last column only a carriage return or an absolute column
    // says where the cursor is on every terminal.
    if (!s_.Cr.empty() && canVertical) best.Offer(s_.Cr + vertical + (c > 1 ? Forward(row, 1, c, ink, true) : ""));
    if (!s_.Hpa[c].empty() && canVertical) best.Offer(s_.Hpa[c] + vertical);
    return best.Best;
  }
  if (canVertical) {
    const std::string h = Horizontal(row, c0, c, ink);
    if (c == c0 || !h.empty()) best.Offer(vertical + h);
    if (!s_.Cr.empty()) best.Offer(vertical + s_.Cr + (c > 1 ? Forward(row, 1, c, ink, true) : ""));
  }
  return best.Best;
}

std::string Search::RunBytes(int a, int e) const {
  std::string out;
  for (int k = a; k < e;) {
    int n = 1;
    while (k + n < e && want_[static_cast<size_t>(k + n)].Glyph == want_[static_cast<size_t>(k)].Glyph) ++n;
    const std::string g = Glyph(k);
    std::string spelled = Times(g, n);
    if (t_.Repeat && n >= 2 && !s_.RepTail[static_cast<size_t>(n)].empty() &&
        g.size() + s_.RepTail[static_cast<size_t>(n)].size() < spelled.size())
      out += g + s_.RepTail[static_cast<size_t>(n)];
    else
      out += spelled;
    k += n;
  }
  return out;
}

// A hidden cursor too: where joinkit parks it is part of what the step shows
// a screen reader, so the limit pays for the same place.
std::string Search::Finish(Cursor at, const Pen& ink) const {
  const auto move = Move(at, wantCursor_.Pos, ink);
  return move.value_or(std::string(1000, '?'));
}

void Search::Offer(int prev, int i, Cursor at, const Pen& ink, int cost, Op how) {
  for (int id : at_[static_cast<size_t>(i)]) {
    Node& n = nodes_[static_cast<size_t>(id)];
    if (n.At == at && n.Ink == ink) {
      if (cost < n.Cost) {
        n.Cost = cost;
        n.Prev = prev;
        n.How = std::move(how);
      }
      return;
    }
  }
  Node n;
  n.Cost = cost;
  n.Prev = prev;
  n.I = i;
  n.At = at;
  n.Ink = ink;
  n.How = std::move(how);
  nodes_.push_back(std::move(n));
  at_[static_cast<size_t>(i)].push_back(static_cast<int>(nodes_.size() - 1));
}

std::optional<std::string> Search::Run(const Start& start) {
  Prepare(start);
  for (int i = 0; i <= kCells; ++i) {
    std::vector<int> ids = at_[static_cast<size_t>(i)];
    if (ids.empty()) continue;
    if (shiftOf_[static_cast<size_t>(i)] >= 0)
      ids = ShiftNodes(ids, i, start.Shifts[static_cast<size_t>(shiftOf_[static_cast<size_t>(i)])].Steps);
    int floor = kInfinite;
    for (int id : ids) floor = std::min(floor, nodes_[static_cast<size_t>(id)].Cost);
    for (int id : ids) {
      // A copy: offers may grow nodes_ under it.
      const Node node = nodes_[static_cast<size_t>(id)];
      if (node.Cost > floor + kSlack) continue;
      Expand(id, node, i);
    }
  }
  if (bestNode_ < 0) return std::nullopt;
  return PathBytes();
}

void Search::Prepare(const Start& start) {
  shown_ = start.Shown;
  shiftOf_.assign(kCells + 1, -1);
  nextShift_.assign(kCells + 2, kCells);
  for (size_t k = 0; k < start.Shifts.size(); ++k) shiftOf_[static_cast<size_t>(start.Shifts[k].At)] = static_cast<int>(k);
  for (int i = kCells - 1; i >= 0; --i)
    nextShift_[static_cast<size_t>(i)] = shiftOf_[static_cast<size_t>(i) + 1] >= 0 ? i + 1 : nextShift_[static_cast<size_t>(i) + 1];
  nodes_.clear();
  at_.assign(kCells + 1, {});
  Op begin;
  begin.Bytes = start.Bytes;
  Offer(-1, 0, start.At, start.Ink, static_cast<int>(start.Bytes.size()), begin);
  nextDirty_.assign(kCells + 1, kCells);
  for (int i = kCells - 1; i >= 0; --i) nextDirty_[static_cast<size_t>(i)] = Dirty(i) ? i : nextDirty_[static_cast<size_t>(i) + 1];
  bestCost_ = kInfinite;
  bestNode_ = -1;
  bestTail_.clear();
}

// The shift happens once every cell before it is right; the cells after it
// are compared with the shifted row from here on. Returns the nodes that
// stand at i after it.
std::vector<int> Search::ShiftNodes(const std::vector<int>& ids, int i,
                                    const std::vector<std::pair<int, std::string>>& steps) {
  std::vector<int> shifted;
  for (int id : ids) {
    const Node before = nodes_[static_cast<size_t>(id)];
    // The cells ahead are not drawn yet, so no move may rewrite them.
    Cursor at = before.At;
    std::string bytes;
    bool ok = true;
    for (const auto& [pos, seq] : steps) {
      const auto move = Move(at, pos, Pen{-2, -2});
      if (!move) ok = false;
      if (!ok) break;
      bytes += *move + seq;
      at = Cursor{pos, false};
    }
    if (!ok) continue;
    Node n;
    n.How = Op{Kind::Shift, i, i, before.Ink, bytes};
    n.Cost = before.Cost + static_cast<int>(n.How.Bytes.size());
    n.Prev = id;
    n.I = i;
    n.At = at;
    n.Ink = before.Ink;
    nodes_.push_back(std::move(n));
    shifted.push_back(static_cast<int>(nodes_.size() - 1));
  }
  return shifted;
}

// Every edge out of one node: writes and erases from the first cell that is
// not right yet, or on to the next shift or the end.
void Search::Expand(int id, const Node& node, int i) {
  const int d = nextDirty_[static_cast<size_t>(i)];
  const int cap = nextShift_[static_cast<size_t>(i)];
  if (d >= cap) {
    Reach(id, node, i, cap);
    return;
  }
  const std::vector<Pen> pens = RunPens(node, d, cap);
  for (int a : WriteStarts(node, i, d)) {
    const auto move = Move(node.At, a, node.Ink, true);
    if (!move) continue;
    for (const Pen& q : pens) OfferWrites(id, node, a, d, cap, q, *move);
  }
  if (t_.Erase && BlankWant(want_[static_cast<size_t>(d)])) OfferErases(id, node, d, cap, pens);
}

// Nothing is left to draw before cap: at the screen's end the path is
// finished with the cursor's last move, otherwise it carries on to the shift.
void Search::Reach(int id, const Node& node, int i, int cap) {
  if (cap == kCells) {
    const std::string tail = Finish(node.At, node.Ink);
    if (node.Cost + static_cast<int>(tail.size()) < bestCost_) {
      bestCost_ = node.Cost + static_cast<int>(tail.size());
      bestNode_ = id;
      bestTail_ = tail;
    }
    return;
  }
  Op how{Kind::Carry, i, cap, node.Ink, ""};
  Offer(id, cap, node.At, node.Ink, node.Cost, how);
}

// Pens a run starting at d could be written in.
std::vector<Pen> Search::RunPens(const Node& node, int d, int cap) const {
  const Cell& first = want_[static_cast<size_t>(d)];
  const int rowStart = RowOf(d) * ScreenColumns;
  std::vector<Pen> pens;
  auto addPen = [&](const Pen& p) {
    if (Renders(first, p) && std::find(pens.begin(), pens.end(), p) == pens.end()) pens.push_back(p);
  };
  addPen(first.Ink);
  if (BlankWant(first)) {
    Pen keep = node.Ink;
    keep.Bg = first.Ink.Bg;
    addPen(keep);
    addPen(Pen{-1, first.Ink.Bg});
    for (int k = d + 1; k < std::min(cap, rowStart + 2 * ScreenColumns); ++k)
      if (!BlankWant(want_[static_cast<size_t>(k)])) {
        addPen(want_[static_cast<size_t>(k)].Ink);
        break;
      }
  }
  return pens;
}

// Writes start at d, or at earlier cells that already show what they should.
std::vector<int> Search::WriteStarts(const Node& node, int i, int d) const {
  const int rowStart = RowOf(d) * ScreenColumns;
  std::vector<int> starts = {d};
  auto addStart = [&](int a) {
    if (a >= i && a < d && std::find(starts.begin(), starts.end(), a) == starts.end()) starts.push_back(a);
  };
  if (node.At.Pos == i && !node.At.Pending) addStart(i);
  addStart(rowStart);
  addStart(rowStart + PreviousStop(ColumnOf(d) + 1) - 1);
  for (int back = 1; back <= 3; ++back) addStart(d - back);
  return starts;
}

// A run in pen q from a, extended cell by cell (REP for repeated glyphs),
// offered wherever stopping can pay.
void Search::OfferWrites(int id, const Node& node, int a, int d, int cap, const Pen& q, const std::string& move) {
  for (int k = a; k < d; ++k)
    if (!Renders(want_[static_cast<size_t>(k)], q)) return;
  const std::string sgr = SgrBytes(node.Ink, q);
  const int base = node.Cost + static_cast<int>(move.size() + sgr.size());
  int committed = 0;
  char32_t glyph = 0;
  int length = 0, glyphBytes = 0;
  auto runCost = [&]() {
    if (length == 0) return 0;
    const int spelled = glyphBytes * length;
    if (t_.Repeat && length >= 2 && !s_.RepTail[static_cast<size_t>(length)].empty())
      return std::min(spelled, glyphBytes + static_cast<int>(s_.RepTail[static_cast<size_t>(length)].size()));
    return spelled;
  };
  for (int e = a + 1; e <= cap; ++e) {
    const Cell& w = want_[static_cast<size_t>(e - 1)];
    if (!Renders(w, q)) break;
    if (w.Glyph != glyph) {
      committed += runCost();
      glyph = w.Glyph;
      length = 1;
      glyphBytes = static_cast<int>(Utf8(glyph).size());
    } else {
      ++length;
    }
    if (e - 1 < d) continue;
    // End the run where stopping can pay: before a clean cell, a blank
    // (which may be erased), a pen change or a line end.
    const bool stop = e == cap || !Dirty(e) || BlankWant(want_[static_cast<size_t>(e)]) ||
                      !Renders(want_[static_cast<size_t>(e)], q) || ColumnOf(e) == 0 ||
                      want_[static_cast<size_t>(e)].Glyph != glyph;
    if (!stop) continue;
    const bool lastColumn = ColumnOf(e - 1) == ScreenColumns - 1;
    const Cursor after = lastColumn ? Cursor{e - 1, true} : Cursor{e, false};
    Op how{Kind::Write, a, e, q, move + sgr};
    Offer(id, e, after, q, base + committed + runCost(), how);
  }
}

// Pens an erase in background bg could be done in: as joinkit's, none with
// an attribute that some terminals give the erased cells too.
std::vector<Pen> Search::ErasePens(const Node& node, int bg, const std::vector<Pen>& pens) const {
  std::vector<Pen> erasePens;
  auto addErasePen = [&](Pen p) {
    if (!p.Reverse && !p.Underline && !p.Dim && !p.Blink && p.Bg == bg &&
        std::find(erasePens.begin(), erasePens.end(), p) == erasePens.end())
      erasePens.push_back(p);
  };
  Pen keep = node.Ink;
  keep.Bg = bg;
  addErasePen(keep);
  addErasePen(Pen{-1, bg});
  for (const Pen& p : pens) addErasePen(p);
  return erasePens;
}

// Erases from d: ECH over a run of wanted blanks, EL to the end of the row,
// ED to the end of the screen.
void Search::OfferErases(int id, const Node& node, int d, int cap, const std::vector<Pen>& pens) {
  const int bg = want_[static_cast<size_t>(d)].Ink.Bg;
  const auto move = Move(node.At, d, node.Ink);
  if (!move) return;
  auto blankOf = [&](int k) {
    const Cell& w = want_[static_cast<size_t>(k)];
    return BlankWant(w) && (bce_ ? w.Ink.Bg == bg : w.Ink.Bg == -1);
  };
  const int rowStart = RowOf(d) * ScreenColumns;
  const int rowEnd = std::min(cap, rowStart + ScreenColumns);
  int extent = d;
  while (extent < rowEnd && blankOf(extent)) ++extent;
  bool toScreenEnd = cap == kCells;
  for (int k = extent; k < kCells && toScreenEnd; ++k) toScreenEnd = blankOf(k);
  for (const Pen& q : ErasePens(node, bg, pens)) {
    if (!bce_ && bg != -1) continue;
    const std::string sgr = SgrBytes(node.Ink, q);
    const int base = node.Cost + static_cast<int>(move->size() + sgr.size());
    for (int e = d + 1; e <= extent; ++e) {
      if (!(e == extent || !Dirty(e))) continue;
      const std::string& ech = s_.Ech[static_cast<size_t>(e - d)];
      if (ech.empty()) break;
      Op how{Kind::Erase, d, e, q, *move + sgr + ech};
      Offer(id, e, Cursor{d, false}, q, base + static_cast<int>(ech.size()), how);
    }
    if (extent == rowStart + ScreenColumns && !s_.El.empty()) {
      Op how{Kind::Erase, d, extent, q, *move + sgr + s_.El};
      Offer(id, extent, Cursor{d, false}, q, base + static_cast<int>(s_.El.size()), how);
    }
    if (toScreenEnd && extent == rowStart + ScreenColumns && !s_.Ed.empty()) {
      Op how{Kind::Erase, d, kCells, q, *move + sgr + s_.Ed};
      Offer(id, kCells, Cursor{d, false}, q, base + static_cast<int>(s_.Ed.size()), how);
    }
  }
}

// The bytes along the cheapest path, from its start to its last move.
std::string Search::PathBytes() const {
  std::vector<const Node*> path;
  for (int id = bestNode_; id >= 0; id = nodes_[static_cast<size_t>(id)].Prev) path.push_back(&nodes_[static_cast<size_t>(id)]);
  std::string out;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Op& how = (*it)->How;
    out += how.Bytes;
    if (how.What == Kind::Write) out += RunBytes(how.A, how.E);
  }
  return out + bestTail_;
}

Cell ErasedCell(const Pen& pen, bool bce) { return {U' ', bce ? Pen{-1, pen.Bg} : Pen{}}; }

std::array<Cell, kCells> CellsOf(const TerminalEmulator& t) {
  std::array<Cell, kCells> cells{};
  for (int r = 0; r < ScreenRows; ++r)
    for (int c = 0; c < ScreenColumns; ++c) cells[static_cast<size_t>(r * ScreenColumns + c)] = t.Cells[r][c];
  return cells;
}

// The bytes for the modes: one private-mode sequence for those set and one
// for those reset (terminfo joins them the same way), the keypad apart.
std::string ModeBytes(const TerminalModes& from, const TerminalModes& to) {
  std::string set, reset;
  for (const auto& [mode, on] : to.Private) {
    const auto it = from.Private.find(mode);
    if (it != from.Private.end() && it->second == on) continue;
    std::string& list = on ? set : reset;
    list += (list.empty() ? "" : ";") + std::to_string(mode);
  }
  std::string out;
  if (!set.empty()) out += "\x1b[?" + set + "h";
  if (!reset.empty()) out += "\x1b[?" + reset + "l";
  if (to.Keypad >= 0 && to.Keypad != from.Keypad) out += to.Keypad ? "\x1b=" : "\x1b>";
  return out;
}

// Where the replay differs from what was wanted, or "".
std::string Compare(const TerminalEmulator& got, const TerminalEmulator& want, bool cells, bool cursorPlace) {
  if (!got.Unknown.empty()) return "the test terminal did not know: " + got.Unknown;
  if (cells)
    for (int r = 0; r < ScreenRows; ++r)
      for (int c = 0; c < ScreenColumns; ++c)
        if (!LooksTheSame(got.Cells[r][c], want.Cells[r][c].Glyph, want.Cells[r][c].Ink))
          return "cell " + std::to_string(r + 1) + "," + std::to_string(c + 1) + " differs";
  if (got.CursorVisible != want.CursorVisible) return "cursor visibility differs";
  if (got.CursorStyle != want.CursorStyle) return "cursor shape differs";
  if (cursorPlace && (got.Row != want.Row || got.Column != want.Column))
    return "cursor at " + std::to_string(got.Row) + "," + std::to_string(got.Column) + ", wanted " +
           std::to_string(want.Row) + "," + std::to_string(want.Column);
  return {};
}

// The cursor's visibility and shape, set once the cells are.
std::string CursorLookBytes(const LimitStrings& s, const TerminalEmulator& before, const TerminalEmulator& wanted) {
  std::string look;
  if (before.CursorVisible != wanted.CursorVisible) look += wanted.CursorVisible ? s.Show : s.Civis;
  if (before.CursorStyle != wanted.CursorStyle && wanted.CursorStyle >= 0 && wanted.CursorStyle < 8)
    look += s.Ss[static_cast<size_t>(wanted.CursorStyle)];
  return look;
}

// Leaving the alternate screen throws its cells away: only the modes and the
// cursor's look remain to be set.
bool LeavesAlternateScreen(const LimitStep& step) {
  const auto alt = [](const TerminalModes& m) {
    const auto it = m.Private.find(1049);
    return it != m.Private.end() && it->second;
  };
  return alt(step.ModesBefore) && !alt(step.ModesWanted);
}

// A sideways shift of part of one row by N cells (N > 0: right) to the
// destination columns Lo..Hi, with the cells it is guessed to save.
struct ShiftPlan {
  int Gain, Row, N, Lo, Hi;
};

// One step's cells: the search from what the terminal shows, then from a
// clear, then with sideways shifts, keeping the cheapest.
class StepSearch {
 public:
  StepSearch(const LimitStrings& s, const LimitTechniques& t, bool bce, const LimitStep& step, const std::string& modes,
             const std::string& cursorLook)
      : s_(s),
        t_(t),
        bce_(bce),
        step_(step),
        modes_(modes),
        cursorLook_(cursorLook),
        want_(CellsOf(*step.Wanted)),
        search_(s, t, bce, want_, Cursor{(step.Wanted->Row - 1) * ScreenColumns + step.Wanted->Column - 1}),
        plain_(PlainStart()) {
    for (size_t i = 0; i < want_.size(); ++i) changed_ += !LooksTheSame(plain_.Shown[i], want_[i].Glyph, want_[i].Ink);
  }

  std::optional<std::string> Best() {
    if (auto bytes = search_.Run(plain_)) best_.Offer(*bytes);
    // Clearing first pays only where enough of the screen changes.
    if (t_.Erase && changed_ >= ScreenCellCount / 8) TryCleared();
    if (t_.Shifts && !step_.CellsUnknown && best_.Best) TryShifts();
    return best_.Best;
  }

 private:
  Search::Start PlainStart() const;
  void TryCleared();
  std::vector<ShiftPlan> ShiftPlans() const;
  void AddRowPlans(int row, std::vector<ShiftPlan>& plans) const;
  std::vector<ShiftPlan> Widened(const std::vector<ShiftPlan>& plans) const;
  Search::Start Shifted(const Search::Start& current, const ShiftPlan& plan) const;
  void TryShifts();

  const LimitStrings& s_;
  const LimitTechniques& t_;
  bool bce_;
  const LimitStep& step_;
  const std::string& modes_;
  const std::string& cursorLook_;
  const std::array<Cell, kCells> want_;
  Search search_;
  const Search::Start plain_;
  int changed_ = 0;  // cells that differ from what the terminal shows
  Cheapest best_;
};

Search::Start StepSearch::PlainStart() const {
  const TerminalEmulator& before = *step_.Before;
  Search::Start plain;
  plain.Shown = CellsOf(before);
  if (step_.CellsUnknown)
    for (Cell& c : plain.Shown) c.Glyph = kUnknownGlyph;
  plain.At = step_.CellsUnknown ? Cursor{} : Cursor{(before.Row - 1) * ScreenColumns + before.Column - 1, before.WrapPending()};
  plain.Ink = before.CurrentPen();
  return plain;
}

// Clear first, in the commonest backgrounds of the wanted blanks.
void StepSearch::TryCleared() {
  std::map<int, int> count;
  for (const Cell& w : want_)
    if (BlankWant(w)) ++count[w.Ink.Bg];
  std::vector<std::pair<int, int>> bgs;
  for (auto [bg, n] : count) bgs.push_back({n, bg});
  std::sort(bgs.rbegin(), bgs.rend());
  for (size_t k = 0; k < std::min<size_t>(2, bgs.size()); ++k) {
    Pen kept = plain_.Ink;
    kept.Bg = bgs[k].second;
    kept.Reverse = false;
    for (Pen q : {Pen{-1, bgs[k].second}, kept}) {
      if (!bce_ && q.Bg != -1) continue;
      Search::Start cleared;
      cleared.Bytes = SgrBytes(plain_.Ink, q) + s_.Clear;
      cleared.Shown.fill(ErasedCell(q, bce_));
      cleared.At = Cursor{0, false};
      cleared.Ink = q;
      if (auto bytes = search_.Run(cleared)) best_.Offer(*bytes);
    }
  }
}

// The rows' best shifts by their score, the four most promising, each with
// its ends moved a few cells either way.
std::vector<ShiftPlan> StepSearch::ShiftPlans() const {
  std::vector<ShiftPlan> plans;
  for (int row = 0; row < ScreenRows; ++row) AddRowPlans(row, plans);
  std::sort(plans.begin(), plans.end(), [](const ShiftPlan& x, const ShiftPlan& y) { return x.Gain > y.Gain; });
  if (plans.size() > 4) plans.resize(4);
  return Widened(plans);
}

// A row's best shift alone (ICH or DCH where the part runs to the row's
// end) and its best pair (DCH after the part and ICH before it, or the other
// way round, which leaves the rest of the row in place).
void StepSearch::AddRowPlans(int row, std::vector<ShiftPlan>& plans) const {
  const size_t base = static_cast<size_t>(row * ScreenColumns);
  auto clean = [&](int c) {
    const Cell& w = want_[base + static_cast<size_t>(c)];
    return LooksTheSame(plain_.Shown[base + static_cast<size_t>(c)], w.Glyph, w.Ink);
  };
  ShiftPlan rowBest[2] = {{1, row, 0, 0, 0}, {1, row, 0, 0, 0}};  // alone, and as a pair
  for (int n = -8; n <= 8; ++n) {
    if (n == 0) continue;
    std::array<int, ScreenColumns + 1> sum{};  // prefix sums of the score
    for (int c = 0; c < ScreenColumns; ++c) {
      const int src = c - n;
      const Cell& w = want_[base + static_cast<size_t>(c)];
      const bool match = src >= 0 && src < ScreenColumns &&
                         LooksTheSame(plain_.Shown[base + static_cast<size_t>(src)], w.Glyph, w.Ink);
      sum[static_cast<size_t>(c) + 1] = sum[static_cast<size_t>(c)] + (!clean(c) && match) - (clean(c) && !match);
    }
    const int k = std::abs(n);
    // Right: destination lo..hi from lo-k..hi-k, lo-k..lo-1 opened; ICH
    // alone where hi is the last column. Left: lo..hi from lo+k..hi+k,
    // hi+1..hi+k opened; DCH alone where hi+k is last.
    for (int lo = 0; lo < ScreenColumns; ++lo)
      for (int hi = lo; hi < ScreenColumns; ++hi) {
        if (n > 0 && lo < k) continue;
        if (n < 0 && hi + k >= ScreenColumns) continue;
        int gain = sum[static_cast<size_t>(hi) + 1] - sum[static_cast<size_t>(lo)];
        for (int c = n > 0 ? lo - k : hi + 1; c < (n > 0 ? lo : hi + 1 + k); ++c) gain -= clean(c);
        const bool single = n > 0 ? hi == ScreenColumns - 1 : hi + k == ScreenColumns - 1;
        if (!single) gain -= 4;  // the second sequence and its move
        if (gain > rowBest[single].Gain) rowBest[single] = {gain, row, n, lo, hi};
      }
  }
  for (const ShiftPlan& plan : rowBest)
    if (plan.N != 0) plans.push_back(plan);
}

// The score only guesses the ends; a few cells either way may meet a
// cheaper move (a tab stop) or a run of equal cells.
std::vector<ShiftPlan> StepSearch::Widened(const std::vector<ShiftPlan>& plans) const {
  std::vector<ShiftPlan> tries;
  for (const ShiftPlan& plan : plans) {
    tries.push_back(plan);
    if (changed_ > 120) continue;
    const int k = std::abs(plan.N);
    for (int dl = -2; dl <= 2; ++dl)
      for (int dh = -3; dh <= 3; ++dh) {
        if (dl == 0 && dh == 0) continue;
        ShiftPlan p = plan;
        p.Lo += dl;
        p.Hi += dh;
        if (p.Lo > p.Hi || p.Lo < (p.N > 0 ? k : 0) || p.Hi >= ScreenColumns || (p.N < 0 && p.Hi + k >= ScreenColumns))
          continue;
        tries.push_back(p);
      }
  }
  return tries;
}

// The start with the plan's shift in place of any other on its row. Cells a
// shift opens are counted as needing a write.
Search::Start StepSearch::Shifted(const Search::Start& current, const ShiftPlan& plan) const {
  Search::Start shifted = current;
  const size_t base = static_cast<size_t>(plan.Row * ScreenColumns);
  const int k = std::abs(plan.N);
  const int rowStart = plan.Row * ScreenColumns;
  std::erase_if(shifted.Shifts, [&](const Search::Start::Shift& x) { return x.At / ScreenColumns == plan.Row; });
  std::copy(plain_.Shown.begin() + static_cast<long>(base), plain_.Shown.begin() + static_cast<long>(base) + ScreenColumns,
            shifted.Shown.begin() + static_cast<long>(base));
  const std::string& ich = s_.Ich[static_cast<size_t>(k)];
  const std::string& dch = s_.Dch[static_cast<size_t>(k)];
  auto at = [&](int c) -> Cell& { return shifted.Shown[base + static_cast<size_t>(c)]; };
  auto old = [&](int c) { return plain_.Shown[base + static_cast<size_t>(c)]; };
  Search::Start::Shift shift;
  if (plan.N > 0) {
    for (int c = plan.Lo; c <= plan.Hi; ++c) at(c) = old(c - k);
    for (int c = plan.Lo - k; c < plan.Lo; ++c) at(c).Glyph = kUnknownGlyph;
    shift.At = rowStart + plan.Lo - k;
    if (plan.Hi == ScreenColumns - 1) shift.Steps = {{rowStart + plan.Lo - k, ich}};
    else shift.Steps = {{rowStart + plan.Hi + 1 - k, dch}, {rowStart + plan.Lo - k, ich}};
  } else {
    for (int c = plan.Lo; c <= plan.Hi; ++c) at(c) = old(c + k);
    for (int c = plan.Hi + 1; c < plan.Hi + 1 + k; ++c) at(c).Glyph = kUnknownGlyph;
    shift.At = rowStart + plan.Lo;
    if (plan.Hi + k == ScreenColumns - 1) shift.Steps = {{rowStart + plan.Lo, dch}};
    else shift.Steps = {{rowStart + plan.Lo, dch}, {rowStart + plan.Hi + 1, ich}};
  }
  shifted.Shifts.push_back(shift);
  std::sort(shifted.Shifts.begin(), shifted.Shifts.end(),
            [](const Search::Start::Shift& x, const Search::Start::Shift& y) { return x.At < y.At; });
  return shifted;
}

// Greedily, the most promising first: each shift stays if it pays and the
// replay proves it; the answer without it stays otherwise.
void StepSearch::TryShifts() {
  Search::Start current = plain_;
  for (const ShiftPlan& plan : ShiftPlans()) {
    Search::Start shifted = Shifted(current, plan);
    const auto bytes = search_.Run(shifted);
    if (!bytes || bytes->size() >= best_.Best->size()) continue;
    TerminalEmulator replay = *step_.Before;
    replay.Unknown.clear();
    replay.Feed(modes_ + *bytes + cursorLook_);
    if (!Compare(replay, *step_.Wanted, true, true).empty()) continue;
    best_.Best = *bytes;
    current = shifted;
  }
}

// Why the answer's replay does not end in the wanted cells, cursor and
// modes, or "".
std::string ReplayFailure(const LimitStep& step, const std::string& bytes, bool cells) {
  TerminalEmulator replay = *step.Before;
  replay.Unknown.clear();
  if (step.CellsUnknown)
    for (auto& row : replay.Cells)
      for (Cell& c : row) c.Glyph = kUnknownGlyph;
  replay.Feed(bytes);
  std::string failure = Compare(replay, *step.Wanted, cells, cells);
  if (!failure.empty()) return failure;
  TerminalModes modesAfter = step.ModesBefore;
  modesAfter.Feed(bytes);
  for (const auto& [mode, on] : step.ModesWanted.Private) {
    const auto it = modesAfter.Private.find(mode);
    if (it == modesAfter.Private.end() || it->second != on) failure = "mode " + std::to_string(mode) + " differs";
  }
  if (step.ModesWanted.Keypad >= 0 && modesAfter.Keypad != step.ModesWanted.Keypad) failure = "keypad differs";
  return failure;
}

}  // namespace

void TerminalModes::Feed(std::string_view b) {
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    if (b[i] != '\x1b') continue;
    if (b[i + 1] == '=') Keypad = 1;
    if (b[i + 1] == '>') Keypad = 0;
    if (b[i + 1] != '[' || i + 2 >= b.size() || b[i + 2] != '?') continue;
    size_t k = i + 3;
    std::vector<int> modes;
    int value = 0;
    for (; k < b.size() && ((b[k] >= '0' && b[k] <= '9') || b[k] == ';'); ++k) {
      if (b[k] == ';') modes.push_back(value), value = 0;
      else value = value * 10 + (b[k] - '0');
    }
    modes.push_back(value);
    if (k >= b.size() || (b[k] != 'h' && b[k] != 'l')) continue;
    for (int mode : modes)
      if (mode != 25 && mode != 12 && mode != 2026) Private[mode] = b[k] == 'h';
    i = k;
  }
}

LimitWriter::LimitWriter(const TerminalCaps& caps) : caps_(caps), strings_(std::make_unique<LimitStrings>(caps)) {
  // Each technique counts only where the test terminal can prove it.
  auto shows = [&](const std::string& bytes, auto check) {
    TerminalEmulator t(caps.BackColorErase);
    t.Feed(bytes);
    return t.Unknown.empty() && check(t);
  };
  const LimitStrings& s = *strings_;
  techniques_.Repeat = !s.RepTail[3].empty() &&
                       shows("a" + s.RepTail[3], [](const TerminalEmulator& t) { return t.Cells[0][2].Glyph == U'a'; }) &&
                       shows(std::string(79, 'x') + "y" + s.RepTail[3], [](const TerminalEmulator& t) {
                         return t.Cells[1][1].Glyph == U'y' && t.Column == 3;
                       });
  techniques_.Erase = !s.Ech[2].empty() && !s.El.empty() && !s.Ed.empty() && !s.Clear.empty();
  techniques_.Tabs = !s.Ht.empty() && !s.Cbt.empty() &&
                     shows(s.Ht, [](const TerminalEmulator& t) { return t.Column == 9; }) &&
                     shows(s.Cup[1][12] + s.Cbt, [](const TerminalEmulator& t) { return t.Column == 9; }) &&
                     shows(s.Cup[1][76] + s.Ht, [](const TerminalEmulator& t) { return t.Column == 80; });
  techniques_.Shifts = !s.Ich[1].empty() && !s.Dch[1].empty() && !s.Ich[2].empty() && !s.Dch[2].empty() &&
                       shows("abc" + s.Cr + s.Ich[2], [](const TerminalEmulator& t) {
                         return t.Cells[0][2].Glyph == U'a' && t.Cells[0][4].Glyph == U'c' && t.Column == 1;
                       }) &&
                       shows("abc" + s.Cr + s.Dch[1], [](const TerminalEmulator& t) {
                         return t.Cells[0][0].Glyph == U'b' && t.Cells[0][2].Glyph == U' ' && t.Column == 1;
                       });
}

LimitWriter::~LimitWriter() = default;

std::string LimitWriter::TechniqueNote() const {
  std::string off;
  if (!techniques_.Repeat) off += " REP";
  if (!techniques_.Erase) off += " ECH/EL/ED";
  if (!techniques_.Tabs) off += " tabs";
  if (!techniques_.Shifts) off += " ICH/DCH";
  return off.empty() ? "" : "not proven on the test terminal, left out of the limit:" + off;
}

LimitResult LimitWriter::Step(const LimitStep& step) const {
  const LimitStrings& s = *strings_;
  const std::string modes = ModeBytes(step.ModesBefore, step.ModesWanted);
  const std::string cursorLook = CursorLookBytes(s, *step.Before, *step.Wanted);
  const bool cells = !LeavesAlternateScreen(step);
  LimitResult result;
  std::string body;
  if (cells) {
    StepSearch search(s, techniques_, caps_.BackColorErase, step, modes, cursorLook);
    const auto best = search.Best();
    if (!best) {
      result.Failure = "no way found";
      return result;
    }
    body = *best;
  }
  result.Bytes = modes + body + cursorLook;
  result.Failure = ReplayFailure(step, result.Bytes, cells);
  result.Proven = result.Failure.empty();
  return result;
}
