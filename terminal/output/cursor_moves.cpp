#include "terminal/output/cursor_moves.h"

#include <algorithm>

// Straight there: written over, stepped or jumped.
std::string CursorMoves::Step(int row, int from, int to, const Rewriting& rewrite) const {
  Cheapest best;
  if (to > from) {
    const int n = to - from;
    // Rewriting wins a tie, so it is priced against the others' best.
    const size_t steps = prices_.Cuf1.empty() ? kNoWay : prices_.Cuf1.size() * static_cast<size_t>(n);
    const size_t jump = prices_.Cuf(n).empty() ? kNoWay : prices_.Cuf(n).size();
    best.Offer(rewrite.Price(row, from, to, std::min(steps, jump)), [&] { return rewrite.Bytes(row, from, to); });
    best.OfferTimes(prices_.Cuf1, n);
    best.Offer(prices_.Cuf(n));
  } else if (to < from) {
    best.OfferTimes(prices_.Cub1, from - to);
    best.Offer(prices_.Cub(from - to));
  }
  return best.Take();
}

// Tab stops as the terminal starts with them, every `it` columns: tabs or
// back tabs to a stop, then the rest. Only the two stops either side of the
// target can win: a stop further off saves a tab for every `it` cells it
// leaves to step over. Stops past the screen's width are never used, the
// terminal may be wider.
std::string CursorMoves::TabMove(int row, int from, int to, size_t within, const Rewriting& rewrite) const {
  Cheapest best(within);
  const int width = tabWidth_;
  if (width <= 0) return {};
  auto offer = [&](const std::string& tab, int stop, int count) {
    const size_t tabs = tab.size() * static_cast<size_t>(count);
    if (tabs >= best.Price()) return;
    if (stop == to) return best.Offer(tabs, [&] { return Cheapest::Times(tab, count); });
    const std::string rest = Step(row, stop, to, rewrite);
    if (!rest.empty()) best.Offer(tabs + rest.size(), [&] { return Cheapest::Times(tab, count) + rest; });
  };
  if (to > from && !prices_.Ht.empty()) {
    const int first = (from - 1) / width * width + 1 + width;  // one tab away
    int before = 0;  // the last stop at or before the target
    if (to >= first) {
      before = first + (to - first) / width * width;
      offer(prices_.Ht, before, (before - first) / width + 1);
    }
    const int after = before ? before + width : first;
    if (before != to && after <= columns_) offer(prices_.Ht, after, (after - first) / width + 1);
  }
  if (to < from && !prices_.Cbt.empty()) {
    const int first = (from - 2) / width * width + 1;  // one back tab away
    int after = 0;  // the last stop at or after the target, going back
    if (first >= to) {
      after = first - (first - to) / width * width;
      offer(prices_.Cbt, after, (first - after) / width + 1);
    }
    const int before = after ? after - width : first;
    if (after != to && before >= 1) offer(prices_.Cbt, before, (first - before) / width + 1);
  }
  return best.Take();
}

std::string CursorMoves::Horizontal(int row, int from, int to, const Rewriting& rewrite) const {
  Cheapest best;
  best.Offer(Step(row, from, to, rewrite));
  best.Offer(prices_.Hpa(to));
  best.Offer(TabMove(row, from, to, best.Price(), rewrite));
  return best.Take();
}

// Up or down to the row, the column left as it is; nothing where the
// terminal has no way.
std::string CursorMoves::Vertical(int from, int to) const {
  Cheapest v;
  if (to > from) {
    v.OfferTimes(prices_.Cud1, to - from);
    v.Offer(prices_.Cud(to - from));
  } else {
    v.OfferTimes(prices_.Cuu1, from - to);
    v.Offer(prices_.Cuu(from - to));
  }
  v.Offer(prices_.Vpa(to));
  return v.Take();
}

std::string CursorMoves::Move(CursorPosition from, CursorPosition to, bool printing, const Rewriting& rewrite) const {
  if (from.Pending) {
    if (printing && to.Column == 1 && to.Row == from.Row + 1) return {};
  } else if (from.Row == to.Row && from.Column == to.Column) {
    return {};
  }
  Cheapest best;
  best.Offer(prices_.Cup(to.Row, to.Column));
  if (from.Row == 0) return best.Take();
  std::string vertical;
  if (to.Row != from.Row) {
    vertical = Vertical(from.Row, to.Row);
    if (vertical.empty()) return best.Take();
  }
  const std::string& cr = prices_.Cr;
  // Then across, from `column`, after `ahead`; a move across costs a byte
  // at least, so one that cannot beat the best is not looked for.
  auto across = [&](const std::string& ahead, int column) {
    if (column == to.Column) return best.Offer(ahead);
    if (ahead.size() + 1 >= best.Price()) return;
    const std::string rest = Horizontal(to.Row, column, to.Column, rewrite);
    if (!rest.empty()) best.Offer(ahead.size() + rest.size(), [&] { return ahead + rest; });
  };
  // A wrap still to come leaves the column to the terminal; a carriage
  // return settles it on every one of them.
  if (from.Pending) {
    if (!cr.empty()) across(cr + vertical, 1);
    return best.Take();
  }
  across(vertical, from.Column);
  if (!cr.empty()) across(vertical + cr, 1);
  return best.Take();
}
