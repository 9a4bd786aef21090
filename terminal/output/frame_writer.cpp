// The frame writer. Every sequence comes from terminfo; the writer only
// chooses among them by length.
#include "terminal/output/frame_writer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "terminal/cp437.h"
#include "terminal/output/monochrome.h"

namespace {

// On a 256-colour terminal the sixteen ANSI colours are five bytes a change
// where a palette index is eleven; only DOS brown, which ANSI palettes show
// as dark yellow, is worth the palette's #af5f00.
constexpr int kDosBrown = 6;
constexpr int kPaletteBrown = 130;

// Below this many changed cells clearing the screen first cannot pay.
constexpr int kClearWorthTrying = 4 * ScreenColumns;
// Sideways shifts worth looking for: at least this many cells moved, by at
// most this many (typing, deleting, a view scrolled by a word).
constexpr int kShortestShift = 3;
constexpr int kLongestShift = 8;

// Synchronized output: the terminal holds the screen from begin to end.
constexpr const char* kSyncBegin = "\x1b[?2026h";
constexpr const char* kSyncEnd = "\x1b[?2026l";

constexpr size_t kNoWay = SIZE_MAX;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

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
  }
  void Offer(const std::string& way) {
    if (!way.empty()) Offer(way.size(), [&] { return way; });
  }
  // s sent n times.
  void OfferTimes(const std::string& s, int n) {
    if (!s.empty()) Offer(s.size() * static_cast<size_t>(n), [&] { return Repeat(s, n); });
  }
  bool Found() const { return !best_.empty(); }
  size_t Price() const { return price_; }
  std::string Take() { return std::move(best_); }

 private:
  size_t price_ = kNoWay;
  std::string best_;
};

// The parameters of a lone SGR sequence (CSI params m), or nothing.
std::optional<std::string_view> SgrParameters(std::string_view s) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return std::nullopt;
  for (size_t i = 2; i + 1 < s.size(); ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) return std::nullopt;
  return s.substr(2, s.size() - 3);
}

// Consecutive SGR sequences say the same as one with all their parameters
// (ECMA-48), two bytes less for each one joined; anything else stays as
// terminfo gave it.
template <size_t N>
std::string JoinSgr(const std::array<std::string_view, N>& parts, size_t count) {
  std::string out;
  bool opened = false;  // parameters written, waiting for their 'm'
  auto close = [&] {
    if (opened) out.push_back('m');
    opened = false;
  };
  for (size_t k = 0; k < count; ++k) {
    const std::string_view part = parts[k];
    const auto params = SgrParameters(part);
    if (!params || params->empty()) {
      close();
      out += part;
    } else {
      out += opened ? ";" : "\x1b[";
      out += *params;
      opened = true;
    }
  }
  close();
  return out;
}

bool IsBlank(char32_t shows) { return shows == U' '; }

}  // namespace

ColorMode ColorModeFor(const TerminalCaps& caps, bool noColor) {
  const bool ansi = caps.Has(Cap::setaf) && caps.Has(Cap::setab);
  const bool dos = caps.Has(Cap::setf) && caps.Has(Cap::setb);
  if (noColor || (!ansi && !dos) || caps.Colors < 8) return caps.Has(Cap::dim) ? ColorMode::None : ColorMode::NoneWithoutDim;
  if (caps.Colors >= 256 && ansi) return ColorMode::Palette256;
  if (caps.Colors >= 16) return ColorMode::Sixteen;
  return ColorMode::Eight;
}

Pen PenFor(uint8_t attr, ColorMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  Pen pen;
  pen.Blink = (attr & 0x80) != 0;
  switch (mode) {
    case ColorMode::Palette256:
      pen.Fg = fg == kDosBrown ? kPaletteBrown : AnsiOfDos(fg);
      pen.Bg = bg == kDosBrown ? kPaletteBrown : kAnsiOfDos[bg];
      break;
    case ColorMode::Sixteen:
      pen.Fg = AnsiOfDos(fg);
      pen.Bg = kAnsiOfDos[bg];
      break;
    case ColorMode::Eight:
      pen.Fg = kAnsiOfDos[fg & 7];
      pen.Bg = kAnsiOfDos[bg];
      pen.Bold = (fg & 8) != 0;
      break;
    case ColorMode::None:
    case ColorMode::NoneWithoutDim: {
      const MonochromeLook look = MonochromeLookFor(attr, mode == ColorMode::None);
      pen.Bold = look.Bold;
      pen.Dim = look.Dim;
      pen.Underline = look.Underline;
      pen.Reverse = look.Reverse;
      break;
    }
  }
  return pen;
}

CursorView CursorViewOf(const ConsoleRecord& console) {
  CursorView cursor;
  cursor.Column = std::clamp(console.Window.Left + console.CursorX - 1, 1, ScreenColumns);
  cursor.Row = std::clamp(console.Window.Top + console.CursorY - 1, 1, ScreenRows);
  cursor.Hidden = CursorTypeHidden(console.Cursor);
  cursor.Insert = CursorTypeInsert(console.Cursor);
  return cursor;
}

Pen ShownPen(Pen pen, char32_t shows) {
  if (IsBlank(shows)) pen.Underline = false;
  return pen;
}

TerminalGlyph GlyphFor(uint8_t code, bool unicode, const TerminalCaps& caps) {
  TerminalGlyph glyph;
  const char cell = static_cast<char>(code);
  if (unicode) {
    glyph.Shows = Cp437Glyph(code);
    glyph.Bytes = Cp437Text({&cell, 1}, true);
    return glyph;
  }
  const char name = Cp437LineDrawing(code);
  const std::string& acsc = caps.Get(Cap::acsc);
  if (name != 0 && caps.Has(Cap::smacs) && caps.Has(Cap::rmacs)) {
    for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const auto sent = static_cast<unsigned char>(acsc[i + 1]);
      if (acsc[i] != name || sent < 0x20 || sent >= 0x7F) continue;
      glyph.Bytes = std::string(1, acsc[i + 1]);
      glyph.Shows = LineDrawingGlyph(name);
      glyph.LineSet = true;
      return glyph;
    }
  }
  glyph.Bytes = Cp437Text({&cell, 1}, false);
  glyph.Shows = static_cast<char32_t>(glyph.Bytes[0]);
  return glyph;
}

FrameWriter::FrameWriter(const TerminalCaps& caps, int terminalColumns, WriterOptions options)
    : caps_(caps), prices_(caps), mode_(ColorModeFor(caps, options.NoColor)), terminalColumns_(terminalColumns) {
  SetTerminalSize(terminalColumns, ScreenRows);
  for (int code = 0; code < 256; ++code) pens_[code] = PenFor(static_cast<uint8_t>(code), mode_);
  unicode_ = !options.Unicode;  // so that the glyphs are made
  SetOptions(options);
  Invalidate();
}

bool FrameWriter::SetOptions(const WriterOptions& options) {
  const bool wasClear = clearFirst_;
  const std::optional<Shape> wasShape = cursorShape_;
  if (options.Unicode != unicode_) {
    unicode_ = options.Unicode;
    for (int code = 0; code < 256; ++code) glyphs_[code] = GlyphFor(static_cast<uint8_t>(code), unicode_, caps_);
    Invalidate();
  }
  const ColorMode mode = ColorModeFor(caps_, options.NoColor);
  if (mode != mode_) {
    mode_ = mode;
    for (int code = 0; code < 256; ++code) pens_[code] = PenFor(static_cast<uint8_t>(code), mode_);
    Invalidate();
  }
  const WriterOptions::Repeats repeat = caps_.Has(Cap::rep) ? options.Repeat : WriterOptions::Repeats::None;
  // Repeats sent before the terminal said it does not do them may have
  // left it showing something else: everything is drawn again.
  if ((repeated_ && repeat == WriterOptions::Repeats::None) ||
      (repeatedOther_ && repeat != WriterOptions::Repeats::Any) || (repeatedAcross_ && !options.RepeatWraps))
    Invalidate();
  repeat_ = repeat;
  // Erased cells were taken to show the pen's background, or not.
  const bool bce = caps_.BackColorErase && !options.NoBackColorErase;
  if (bce != bce_) Invalidate();
  bce_ = bce;
  repeatAny_ = repeat_ != WriterOptions::Repeats::None && prices_.RepeatsAnyGlyph();
  CursorLook look = CursorLookFor(caps_, options.Decscusr);
  // The shape the terminal shows was set through the old way, if at all.
  if (look.ShapeCap != cursorLook_.ShapeCap) cursorShape_.reset();
  cursorLook_ = std::move(look);
  synchronized_ = options.Synchronized;
  repeatWraps_ = options.RepeatWraps;
  return (clearFirst_ && !wasClear) || cursorShape_ != wasShape;
}

void FrameWriter::SetTerminalSize(int columns, int rows) {
  terminalColumns_ = columns;
  columns_ = std::clamp(columns, 1, ScreenColumns);
  rows_ = std::clamp(rows, 1, ScreenRows);
}

void FrameWriter::Invalidate() {
  clearFirst_ = true;
  repeated_ = repeatedOther_ = repeatedAcross_ = false;
  penKnown_ = false;
  lineSet_.reset();
  at_ = {};
  cursorVisible_.reset();
  cursorShape_.reset();
  shown_.fill(Look{});
}

void FrameWriter::Save(Saved& into) const {
  into.Shown = shown_;
  into.PenKnown = penKnown_;
  into.Ink = pen_;
  into.LineSet = lineSet_;
  into.At = at_;
  into.CursorVisible = cursorVisible_;
  into.CursorShape = cursorShape_;
  into.Changes = changes_;
}

void FrameWriter::Restore(const Saved& from) {
  shown_ = from.Shown;
  penKnown_ = from.PenKnown;
  pen_ = from.Ink;
  lineSet_ = from.LineSet;
  at_ = from.At;
  cursorVisible_ = from.CursorVisible;
  cursorShape_ = from.CursorShape;
  changes_ = from.Changes;
}

std::string FrameWriter::Frame(const ScreenCell* cells, const CursorView& cursor) {
  std::string out;
  for (int i = 0; i < ScreenCellCount; ++i) wanted_[i] = LookOf(cells[i]);
  changes_ = 0;
  if (cursor.Hidden && cursorVisible_ != false) {
    out += prices_.Civis;
    cursorVisible_ = false;
  }
  if (clearFirst_) {
    clearFirst_ = false;
    if (caps_.Has(Cap::clear)) ClearScreen(out, cells);
    out += Body(cursor);
  } else {
    // Most of the screen new (another page): clearing it first may leave
    // less to draw than erasing what is there. Counting stops once that is
    // known.
    int changed = 0;
    if (caps_.Has(Cap::clear))
      for (int i = 0; i < AreaEnd() && changed < kClearWorthTrying; ++i)
        if (InArea(i) && !Same(wanted_[i], shown_[i])) ++changed;
    if (changed >= kClearWorthTrying) {
      auto before = std::make_unique<Saved>();
      Save(*before);
      const std::string kept = Body(cursor);
      auto afterKept = std::make_unique<Saved>();
      Save(*afterKept);
      Restore(*before);
      std::string cleared;
      ClearScreen(cleared, cells);
      cleared += Body(cursor);
      if (kept.size() <= cleared.size()) {
        Restore(*afterKept);
        out += kept;
      } else {
        out += cleared;
      }
    } else {
      out += Body(cursor);
    }
  }
  // A single change goes out in one write and cannot be seen half done;
  // the begin and end would only double its cost.
  if (synchronized_ && changes_ > 1) out = kSyncBegin + out + kSyncEnd;
  return out;
}

void FrameWriter::ClearScreen(std::string& out, const ScreenCell* cells) {
  // Only the background matters to the clear; a known pen is changed no
  // more than that needs.
  if (!penKnown_ || pen_.Reverse || (!bce_ && pen_.Bg >= 0)) {
    out += prices_.Sgr0;
    pen_ = Pen{};
    penKnown_ = true;
    if (!unicode_) lineSet_.reset();
  }
  // Where clearing paints the pen's background, the commonest one of the
  // frame leaves the fewest cells to draw.
  if (bce_) {
    std::array<int, 257> count{};
    for (int i = 0; i < AreaEnd(); ++i) {
      if (!InArea(i)) continue;
      const Pen& ink = pens_[cells[i].Attr];
      if (!ink.Reverse) ++count[static_cast<size_t>(ink.Bg + 1)];
    }
    int best = 0;
    for (int bg = 1; bg < 257; ++bg)
      if (count[static_cast<size_t>(bg)] > count[static_cast<size_t>(best)]) best = bg;
    Pen erasing = pen_;
    erasing.Bg = best - 1;
    SetPen(out, erasing);
  }
  out += prices_.Clear;
  ++changes_;
  shown_.fill(Look{U' ', ' ', Pen{-1, bce_ ? pen_.Bg : -1}});
  at_ = {1, 1};
}

std::string FrameWriter::Body(const CursorView& cursor) {
  std::string out;
  const bool shifts = (caps_.Has(Cap::dch) || caps_.Has(Cap::dch1)) && (caps_.Has(Cap::ich) || caps_.Has(Cap::ich1));
  int index = 0;
  while (index < AreaEnd()) {
    const int rowEnd = CellIndex(RowOf(index), columns_) + 1;
    int first = index;
    while (first < rowEnd && Same(wanted_[first], shown_[first])) ++first;
    if (first == rowEnd) {
      index = CellIndex(RowOf(index) + 1, 1);
    } else if (shifts && ColumnOf(index) == 1) {
      index = DrawRowShifting(out, RowOf(index), cursor);
    } else {
      index = DrawRow(out, index);
    }
  }
  UpdateCursor(out, cursor);
  return out;
}

int FrameWriter::DrawRow(std::string& out, int index) {
  const int rowEnd = CellIndex(RowOf(index), columns_) + 1;
  while (index < rowEnd) index = Same(wanted_[index], shown_[index]) ? index + 1 : DrawRun(out, index);
  // A repeat carried on into later rows ends past this one.
  return std::max(index, CellIndex(RowOf(rowEnd - 1) + 1, 1));
}

// Text typed into the middle of a field moves the rest of it right; a
// deletion moves it left; a scrolled view moves all of it. The part that
// moved, From to To, is the same text shifted By cells.
FrameWriter::Shift FrameWriter::FindShift(int row) const {
  const int base = CellIndex(row, 1) - 1;  // + column = index
  int from = 0, to = 0;
  for (int column = 1; column <= columns_; ++column) {
    if (Same(wanted_[base + column], shown_[base + column])) continue;
    if (from == 0) from = column;
    to = column;
  }
  Shift best;
  if (to - from < kShortestShift) return best;
  int inPlace = 0;
  for (int column = from; column <= to; ++column)
    if (Same(wanted_[base + column], shown_[base + column])) ++inPlace;
  int bestMatches = inPlace + kShortestShift;
  for (int by = 1; by <= kLongestShift && by <= to - from; ++by) {
    int left = 0, right = 0;
    for (int column = from; column + by <= to; ++column) {
      if (Same(wanted_[base + column], shown_[base + column + by])) ++left;
      if (Same(wanted_[base + column + by], shown_[base + column])) ++right;
    }
    if (left > bestMatches) bestMatches = left, best = {from, to, -by};
    if (right > bestMatches) bestMatches = right, best = {from, to, by};
  }
  return best;
}

// The cells from the column on move by `by`: right over blanks inserted
// there if by > 0, left over deleted ones if by < 0.
void FrameWriter::ShiftCells(std::string& out, int row, int column, int by) {
  out += Move(at_, {row, column}, false);
  at_ = {row, column};
  const int n = std::min(by < 0 ? -by : by, columns_ - column + 1);
  Cheapest bytes;
  bytes.OfferTimes(by > 0 ? prices_.Ich1 : prices_.Dch1, n);
  bytes.Offer(by > 0 ? prices_.Ich(n) : prices_.Dch(n));
  out += bytes.Take();
  Look* from = &shown_[CellIndex(row, column)];
  Look* end = &shown_[CellIndex(row, columns_)] + 1;
  if (by > 0) {
    std::copy_backward(from, end - n, end);
    std::fill_n(from, n, InsertedBlank());
  } else {
    std::copy(from + n, end, from);
    // What comes in at the margin is blank where the terminal is no wider
    // than the frame, the rest of a wider one's row otherwise.
    std::fill(end - n, end, terminalColumns_ == columns_ ? InsertedBlank() : Look{});
  }
  ++changes_;
}

// Inserted and deleted cells are blanks in the pen's background where the
// terminal erases so; elsewhere their colour is not known.
FrameWriter::Look FrameWriter::InsertedBlank() const {
  if (!bce_ || !penKnown_ || pen_.Reverse) return Look{};
  return Look{U' ', ' ', Pen{-1, pen_.Bg}};
}

// Deleting before inserting leaves the rest of the row where it was: the
// cells pulled in at the right margin by the deletion are pushed out again
// by the insertion. One of the two alone is cheaper where the rest of the
// row can be drawn again for less.
int FrameWriter::DrawRowShifting(std::string& out, int row, const CursorView& cursor) {
  const int rowStart = CellIndex(row, 1);
  const Shift shift = FindShift(row);
  if (shift.By == 0) return DrawRow(out, rowStart);

  // Where the cursor goes next counts as well.
  Position then;
  for (int i = rowStart + ScreenColumns; i < AreaEnd() && then.Row == 0; ++i)
    if (InArea(i) && !Same(wanted_[i], shown_[i])) then = {RowOf(i), ColumnOf(i)};
  if (then.Row == 0) then = {cursor.Row, cursor.Column};
  auto cost = [&](const std::string& bytes) { return bytes.size() + (then.Row ? Move(at_, then, false).size() : 0); };

  auto before = std::make_unique<Saved>();
  auto best = std::make_unique<Saved>();
  Save(*before);
  std::string bestBytes;
  int bestNext = DrawRow(bestBytes, rowStart);
  size_t bestCost = cost(bestBytes);
  Save(*best);

  // An unwritable last cell must not be moved.
  const bool lastCellFixed = row == rows_ && caps_.AutoMargins && !caps_.NewlineGlitch;
  const int n = shift.By < 0 ? -shift.By : shift.By;
  for (int way = 0; way < (lastCellFixed ? 1 : 2); ++way) {
    Restore(*before);
    std::string bytes;
    if (shift.By < 0) {
      ShiftCells(bytes, row, shift.From, -n);
      if (way == 0) ShiftCells(bytes, row, shift.To - n + 1, n);
    } else {
      if (way == 0) ShiftCells(bytes, row, shift.To - n + 1, -n);
      ShiftCells(bytes, row, shift.From, n);
    }
    const int next = DrawRow(bytes, rowStart);
    if (cost(bytes) < bestCost) {
      bestCost = cost(bytes);
      bestBytes = std::move(bytes);
      bestNext = next;
      Save(*best);
    }
  }
  Restore(*best);
  out += bestBytes;
  return bestNext;
}

std::string FrameWriter::PenChange(const Pen& to) const { return PenChange(pen_, penKnown_, to); }

std::string FrameWriter::PenChange(const Pen& from, bool known, const Pen& to) const {
  if (known && from == to) return {};
  Pen now = from;
  std::array<std::string_view, 8> parts;
  size_t count = 0;
  const bool reset = !known || (now.Bold && !to.Bold) || (now.Blink && !to.Blink) ||
                     (now.Reverse && !to.Reverse) || (now.Dim && !to.Dim) || (now.Underline && !to.Underline) ||
                     (now.Fg >= 0 && to.Fg < 0) || (now.Bg >= 0 && to.Bg < 0);
  if (reset) {
    parts[count++] = prices_.Sgr0;
    now = Pen{};
  }
  if (to.Bold && !now.Bold) parts[count++] = prices_.Bold;
  if (to.Blink && !now.Blink) parts[count++] = prices_.Blink;
  if (to.Reverse && !now.Reverse) parts[count++] = prices_.Rev;
  if (to.Dim && !now.Dim) parts[count++] = prices_.Dim;
  if (to.Underline && !now.Underline) parts[count++] = prices_.Smul;
  if (to.Fg >= 0 && to.Fg != now.Fg) parts[count++] = prices_.Foreground(to.Fg);
  if (to.Bg >= 0 && to.Bg != now.Bg) parts[count++] = prices_.Background(to.Bg);
  return JoinSgr(parts, count);
}

void FrameWriter::SetPen(std::string& out, const Pen& to) {
  const std::string change = PenChange(to);
  // sgr0 may leave the line-drawing set as well (it does on xterm).
  if (!unicode_ && !prices_.Sgr0.empty() && change.find(prices_.Sgr0) != std::string::npos) lineSet_.reset();
  out += change;
  pen_ = to;
  penKnown_ = true;
}

void FrameWriter::SetLineSet(std::string& out, bool on) {
  if (unicode_ || lineSet_ == on) return;
  out += on ? prices_.Smacs : prices_.Rmacs;
  lineSet_ = on;
}

// The pen for a blank: only the background (and an underline) shows, so
// the colour and brightness already set stay.
Pen FrameWriter::BlankPen(const Pen& wanted) const {
  if (!penKnown_ || wanted.Reverse || pen_.Reverse) return wanted;
  Pen pen = pen_;
  pen.Bg = wanted.Bg;
  pen.Underline = wanted.Underline;
  return pen;
}

// Erasing paints the pen's background on terminals with bce and the
// default one elsewhere; either way it must be the wanted one. Some
// terminals erase in the pen's background without saying so, hence the
// pen is set first in both cases.
bool FrameWriter::CanErase(const Pen& wanted) const {
  return !wanted.Reverse && (bce_ || wanted.Bg < 0) && (caps_.Has(Cap::ech) || caps_.Has(Cap::el));
}

// The cells already shown from..to-1, written again with the pen and set in
// force: a move that often costs a byte a cell. Priced first, and no way
// once the price passes `within` or a cell would look different.
size_t FrameWriter::RewritePrice(int row, int from, int to, size_t within) const {
  if (!penKnown_ || from < 1 || to > columns_ + 1) return kNoWay;
  size_t price = 0;
  for (int column = from; column < to; ++column) {
    const Look& look = shown_[CellIndex(row, column)];
    if (look.Shows == 0 || !Same(look, Look{look.Shows, look.Code, pen_})) return kNoWay;
    const TerminalGlyph& glyph = glyphs_[look.Code];
    if (!unicode_ && lineSet_ != glyph.LineSet) return kNoWay;
    price += glyph.Bytes.size();
    if (price > within) return kNoWay;
  }
  return price;
}

std::string FrameWriter::Rewrite(int row, int from, int to) const {
  std::string bytes;
  for (int column = from; column < to; ++column) bytes += glyphs_[shown_[CellIndex(row, column)].Code].Bytes;
  return bytes;
}

// Straight there: written over, stepped or jumped.
std::string FrameWriter::Step(int row, int from, int to) const {
  Cheapest best;
  if (to > from) {
    const int n = to - from;
    // Rewriting wins a tie, so it is priced against the others' best.
    const size_t steps = prices_.Cuf1.empty() ? kNoWay : prices_.Cuf1.size() * static_cast<size_t>(n);
    const size_t jump = prices_.Cuf(n).empty() ? kNoWay : prices_.Cuf(n).size();
    best.Offer(RewritePrice(row, from, to, std::min(steps, jump)), [&] { return Rewrite(row, from, to); });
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
std::string FrameWriter::TabMove(int row, int from, int to, size_t within) const {
  Cheapest best(within);
  const int width = caps_.TabWidth;
  if (width <= 0) return {};
  auto offer = [&](const std::string& tab, int stop, int count) {
    const size_t tabs = tab.size() * static_cast<size_t>(count);
    if (tabs >= best.Price()) return;
    if (stop == to) return best.Offer(tabs, [&] { return Repeat(tab, count); });
    const std::string rest = Step(row, stop, to);
    if (!rest.empty()) best.Offer(tabs + rest.size(), [&] { return Repeat(tab, count) + rest; });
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

std::string FrameWriter::Horizontal(int row, int from, int to) const {
  Cheapest best;
  best.Offer(Step(row, from, to));
  best.Offer(prices_.Hpa(to));
  best.Offer(TabMove(row, from, to, best.Price()));
  return best.Take();
}

// printing: a glyph is written right after the move, so a wrap still to
// come takes the cursor to the next row by itself.
std::string FrameWriter::Move(Position from, Position to, bool printing) const {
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
    Cheapest v;
    if (to.Row > from.Row) {
      v.OfferTimes(prices_.Cud1, to.Row - from.Row);
      v.Offer(prices_.Cud(to.Row - from.Row));
    } else {
      v.OfferTimes(prices_.Cuu1, from.Row - to.Row);
      v.Offer(prices_.Cuu(from.Row - to.Row));
    }
    v.Offer(prices_.Vpa(to.Row));
    if (!v.Found()) return best.Take();
    vertical = v.Take();
  }
  const std::string& cr = prices_.Cr;
  // Then across, from `column`, after `ahead`; a move across costs a byte
  // at least, so one that cannot beat the best is not looked for.
  auto across = [&](const std::string& ahead, int column) {
    if (column == to.Column) return best.Offer(ahead);
    if (ahead.size() + 1 >= best.Price()) return;
    const std::string rest = Horizontal(to.Row, column, to.Column);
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

// A glyph written length times: spelled out, or once and repeated.
std::string FrameWriter::RunBytes(const TerminalGlyph& glyph, int length) const {
  const size_t spelled = glyph.Bytes.size() * static_cast<size_t>(length);
  if (length >= 2 && repeat_ != WriterOptions::Repeats::None) {
    if (repeatAny_ && (glyph.Bytes.size() == 1 || repeat_ == WriterOptions::Repeats::Any)) {
      const std::string& tail = prices_.RepeatTail(length);
      if (!tail.empty() && glyph.Bytes.size() + tail.size() < spelled) return glyph.Bytes + tail;
    } else if (glyph.Bytes.size() == 1) {
      // A rep that names its glyph elsewhere than first: rare enough to
      // expand when asked.
      std::string repeated = ExpandCap(caps_.Get(Cap::rep), static_cast<unsigned char>(glyph.Bytes[0]), length);
      if (!repeated.empty() && repeated.size() < spelled) return repeated;
    }
  }
  return Repeat(glyph.Bytes, length);
}

int FrameWriter::NextChanged(int row, int after) const {
  for (int column = after + 1; column <= columns_; ++column) {
    const int index = CellIndex(row, column);
    if (!Same(wanted_[index], shown_[index])) return column;
  }
  return 0;
}

void FrameWriter::AfterWrite(int row, int next) {
  // Past the last column the cursor waits at the margin; with am and xenl
  // every terminal of the family agrees that the next glyph starts the next
  // row, and anything else is settled by an absolute move.
  if (next > columns_ && terminalColumns_ <= columns_) {
    if (caps_.AutoMargins && caps_.NewlineGlitch)
      at_ = {row, columns_, true};
    else
      at_ = {};
  } else {
    at_ = {row, next};
  }
}

// The cells from index on that look alike and still differ from what the
// terminal shows, within the row.
FrameWriter::Run FrameWriter::RunAt(int index) const {
  Run run{index, RowOf(index), ColumnOf(index), 1, wanted_[index]};
  while (run.Column + run.Length <= columns_ && Same(wanted_[index + run.Length], run.Wanted)) ++run.Length;
  while (run.Length > 1 && Same(shown_[index + run.Length - 1], run.Wanted)) --run.Length;
  return run;
}

// An 80-column terminal without the xenl delay scrolls when its last cell
// is written; that one cell stays as it is.
bool FrameWriter::Unwritable(const Run& run) const {
  return run.Row == rows_ && run.Column == columns_ && terminalColumns_ <= columns_ &&
         caps_.AutoMargins && !caps_.NewlineGlitch;
}

Pen FrameWriter::RunPen(const Run& run) const {
  const Look& look = run.Wanted;
  if (!IsBlank(look.Shows)) return look.Ink;
  const Pen ink = BlankPen(look.Ink);
  // A blank right before text on the same background takes the text's pen
  // at once: one colour change instead of two.
  if (look.Ink.Reverse || run.Column + run.Length > columns_) return ink;
  const Look after = wanted_[run.Index + run.Length];
  if (!IsBlank(after.Shows) && !after.Ink.Reverse && !after.Ink.Underline && after.Ink.Bg == look.Ink.Bg &&
      PenChange(after.Ink).size() < PenChange(ink).size() + PenChange(ink, true, after.Ink).size())
    return after.Ink;
  return ink;
}

// Erasing leaves the cursor where it was, writing moves it past the run;
// which is cheaper depends on where the next change is. The answer is the
// index after the erased or 0 where writing is cheaper.
int FrameWriter::EraseRun(std::string& out, const Run& run, const Pen& ink) {
  const Look& look = run.Wanted;
  bool toEnd = !prices_.El.empty();
  for (int c = run.Column; c <= columns_ && toEnd; ++c)
    toEnd = Same(wanted_[run.Index + (c - run.Column)], look);
  const std::string& erase = toEnd ? prices_.El : prices_.Ech(run.Length);
  if (erase.empty()) return 0;
  const Pen erasePen{-1, look.Ink.Bg};
  Pen erasing = pen_;
  erasing.Bg = look.Ink.Bg;
  if (!penKnown_ || erasing.Reverse) erasing = erasePen;
  const Position start{run.Row, run.Column};
  size_t eraseCost = Move(at_, start, false).size() + PenChange(erasing).size() + erase.size();
  size_t writeCost = Move(at_, start).size() + PenChange(ink).size() + RunBytes(glyphs_[look.Code], run.Length).size();
  const int after = NextChanged(run.Row, run.Column + run.Length - 1);
  if (after != 0 && !toEnd) {
    eraseCost += Move(start, {run.Row, after}).size();
    writeCost += Move({run.Row, run.Column + run.Length}, {run.Row, after}).size();
  }
  if (eraseCost >= writeCost) return 0;
  out += Move(at_, start, false);
  at_ = start;
  SetPen(out, erasing);
  out += erase;
  const int last = toEnd ? columns_ : run.Column + run.Length - 1;
  std::fill_n(&shown_[run.Index], last - run.Column + 1, Look{U' ', ' ', erasePen});
  return run.Index + (last - run.Column) + 1;
}

// A run to the end of the row may go on into the next ones in the same
// repeat where the terminal wraps it as it wraps printing.
void FrameWriter::WrapRun(Run& run) const {
  if (run.Column + run.Length - 1 != ScreenColumns || !repeatWraps_ || !caps_.AutoMargins || !caps_.NewlineGlitch ||
      terminalColumns_ != ScreenColumns || !Repeatable(glyphs_[run.Wanted.Code]))
    return;
  int end = run.Index + run.Length;
  while (end < AreaEnd() && Same(wanted_[end], run.Wanted)) ++end;
  while (end > run.Index + run.Length && Same(shown_[end - 1], run.Wanted)) --end;
  run.Length = end - run.Index;
}

// Blanks just before the run that show the run's background are written
// over with its pen where that is cheaper than moving past them.
int FrameWriter::LeadingBlanks(const Run& run, const Pen& ink) const {
  if (!unicode_ || ink.Reverse || ink.Underline || at_.Row != run.Row || at_.Pending || at_.Column >= run.Column) return 0;
  for (int c = at_.Column; c < run.Column; ++c) {
    const Look& shown = shown_[CellIndex(run.Row, c)];
    if (!IsBlank(shown.Shows) || shown.Ink.Reverse || shown.Ink.Bg != ink.Bg) return 0;
  }
  const int lead = run.Column - at_.Column;
  return static_cast<size_t>(lead) < Move(at_, {run.Row, run.Column}).size() ? lead : 0;
}

// The run's glyph written over it; the answer is the index after it.
int FrameWriter::WriteRun(std::string& out, const Run& run, const Pen& ink) {
  const TerminalGlyph& glyph = glyphs_[run.Wanted.Code];
  if (const int lead = LeadingBlanks(run, ink)) {
    SetPen(out, ink);
    out.append(static_cast<size_t>(lead), ' ');
    std::fill_n(&shown_[run.Index - lead], lead, Look{U' ', ' ', ink});
  } else {
    out += Move(at_, {run.Row, run.Column});
    SetPen(out, ink);
  }
  SetLineSet(out, glyph.LineSet);
  // A repeat that stops just before the last column leaves libvterm (and
  // the terminals built on it) waiting to wrap one cell early; the run's
  // last glyph is spelled out instead.
  const int next = run.Index + run.Length;
  const bool early = ColumnOf(next) == columns_ && run.Length > 2;
  // A rep that does not begin with its glyph would act at the margin where
  // the cursor waits to wrap: the first glyph goes out alone and takes the
  // cursor to the next row.
  const int first = at_.Pending && !repeatAny_ ? 1 : 0;
  const int rest = run.Length - first;
  const std::string bytes = (first ? glyph.Bytes : std::string()) +
                            (early ? RunBytes(glyph, rest - 1) + glyph.Bytes : RunBytes(glyph, rest));
  if (bytes.size() < glyph.Bytes.size() * static_cast<size_t>(run.Length)) {
    repeated_ = true;
    if (glyph.Bytes.size() > 1) repeatedOther_ = true;
    if (run.Length > columns_ - run.Column + 1) repeatedAcross_ = true;
  }
  out += bytes;
  std::fill_n(&shown_[run.Index], run.Length, Look{run.Wanted.Shows, run.Wanted.Code, ink});
  AfterWrite(RowOf(next - 1), ColumnOf(next - 1) + 1);
  return next;
}

int FrameWriter::DrawRun(std::string& out, int index) {
  Run run = RunAt(index);
  if (Unwritable(run)) return index + 1;
  ++changes_;
  const Pen ink = RunPen(run);
  if (IsBlank(run.Wanted.Shows) && CanErase(run.Wanted.Ink))
    if (const int next = EraseRun(out, run, ink)) return next;
  WrapRun(run);
  return WriteRun(out, run, ink);
}

bool FrameWriter::Repeatable(const TerminalGlyph& glyph) const {
  if (repeat_ == WriterOptions::Repeats::None) return false;
  if (glyph.Bytes.size() == 1) return true;
  return repeatAny_ && repeat_ == WriterOptions::Repeats::Any;
}


// A hidden cursor goes to its place all the same: screen readers and
// braille displays follow it to what has the focus.
void FrameWriter::UpdateCursor(std::string& out, const CursorView& cursor) {
  const Position target{cursor.Row, cursor.Column};
  out += Move(at_, target, false);
  at_ = target;
  if (cursor.Hidden) return;
  if (cursorVisible_ != true) {
    out += cursorLook_.Show;
    cursorVisible_ = true;
    // cnorm may reset the shape too (xterm stops the blinking).
    cursorShape_.reset();
    if (cursorLook_.ShapeCap.empty()) cursorShape_ = Shape::Normal;
  }
  const Shape shape = cursor.Insert ? Shape::Insert : Shape::Normal;
  if (shape == cursorShape_) return;
  out += cursorLook_.Shape(caps_, shape == Shape::Insert);
  cursorShape_ = shape;
}
