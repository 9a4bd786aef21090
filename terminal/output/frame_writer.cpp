// The frame writer. Every sequence comes from terminfo; the writer only
// chooses among them by length.
#include "terminal/output/frame_writer.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// Below this many changed cells clearing the screen first cannot pay.
constexpr int kClearWorthTrying = 4 * ScreenColumns;
// Sideways shifts worth looking for: at least this many cells moved, by at
// most this many (typing, deleting, a view scrolled by a word).
constexpr int kShortestShift = 3;
constexpr int kLongestShift = 8;

bool IsBlank(char32_t shows) { return shows == U' '; }

// Nothing says what an erase (or an insert) in a pen with attributes gives
// the erased cells; some terminals give them the attributes too (kitty
// underlines them, and later frames skip such blanks), so an erase goes out
// with none in force but the colours and bold.
bool ErasesPlain(const Pen& pen) { return !pen.Underline && !pen.Dim && !pen.Blink && !pen.Reverse; }
Pen Plain(Pen pen) {
  if (pen.Reverse) return Pen{};
  pen.Underline = pen.Dim = pen.Blink = false;
  return pen;
}

}  // namespace

CursorView CursorViewOf(const ConsoleRecord& console) {
  CursorView cursor;
  cursor.Column = std::clamp(console.Window.Left + console.CursorX - 1, 1, ScreenColumns);
  cursor.Row = std::clamp(console.Window.Top + console.CursorY - 1, 1, ScreenRows);
  cursor.Hidden = CursorTypeHidden(console.Cursor);
  cursor.Insert = CursorTypeInsert(console.Cursor);
  return cursor;
}

FrameWriter::FrameWriter(const TerminalCaps& caps, int terminalColumns, WriterOptions options)
    : caps_(caps), prices_(caps), moves_(prices_, caps.TabWidth), mode_(ColorModeFor(caps, options.NoColor)), terminalColumns_(terminalColumns) {
  SetTerminalSize(terminalColumns, ScreenRows);
  for (int code = 0; code < 256; ++code) pens_[code] = PenFor(static_cast<uint8_t>(code), mode_);
  unicode_ = !options.Unicode;  // so that the glyphs are made
  SetOptions(options);
  Invalidate();
}

bool FrameWriter::SetOptions(const WriterOptions& options) {
  prices_.Reload();
  const bool wasClear = clearFirst_;
  const std::optional<Shape> wasShape = known_.CursorShape;
  if (options.Unicode != unicode_ || options.WideBoxGlyphs != wideBoxes_) {
    unicode_ = options.Unicode;
    wideBoxes_ = options.WideBoxGlyphs;
    for (int code = 0; code < 256; ++code)
      glyphs_[code] = GlyphFor(static_cast<uint8_t>(code), unicode_, caps_, wideBoxes_);
    stale_ = kAllRows;
    Invalidate();
  }
  const ColorMode mode = ColorModeFor(caps_, options.NoColor);
  if (mode != mode_) {
    mode_ = mode;
    for (int code = 0; code < 256; ++code) pens_[code] = PenFor(static_cast<uint8_t>(code), mode_);
    stale_ = kAllRows;
    Invalidate();
  }
  const WriterOptions::Repeats repeat = caps_.Has(Cap::rep) ? options.Repeat : WriterOptions::Repeats::None;
  // Repeats sent before the terminal said it does not do them may have
  // left it showing something else: everything is drawn again.
  if ((known_.Repeated && repeat == WriterOptions::Repeats::None) ||
      (known_.RepeatedOther && repeat != WriterOptions::Repeats::Any) || (known_.RepeatedAcross && !options.RepeatWraps))
    Invalidate();
  repeat_ = repeat;
  // Erased cells were taken to show the pen's background, or not.
  const bool bce = caps_.BackColorErase;
  if (bce != bce_) Invalidate();
  bce_ = bce;
  repeatAny_ = repeat_ != WriterOptions::Repeats::None && prices_.RepeatsAnyGlyph();
  CursorLook look = CursorLookFor(caps_);
  // The shape the terminal shows was set through the old way, if at all.
  if (look.ShapeCap != cursorLook_.ShapeCap) known_.CursorShape.reset();
  cursorLook_ = std::move(look);
  syncBegin_ = caps_.Has(Cap::Sync) ? ExpandCap(caps_.Get(Cap::Sync), 1) : std::string();
  syncEnd_ = caps_.Has(Cap::Sync) ? ExpandCap(caps_.Get(Cap::Sync), 0) : std::string();
  repeatWraps_ = options.RepeatWraps;
  return (clearFirst_ && !wasClear) || known_.CursorShape != wasShape;
}

void FrameWriter::SetTerminalSize(int columns, int rows) {
  terminalColumns_ = columns;
  columns_ = std::clamp(columns, 1, ScreenColumns);
  rows_ = std::clamp(rows, 1, ScreenRows);
  moves_.SetColumns(columns_);
  unfinished_ = kAllRows;
}

void FrameWriter::Invalidate() {
  clearFirst_ = true;
  known_ = Known{};
}

std::string FrameWriter::Frame(const ScreenCell* cells, const CursorView& cursor, RowSet changed) {
  std::string out;
  // A row the console did not change looks as it did, and the terminal
  // shows it so unless the last frame could not finish it.
  const RowSet fresh = (changed | stale_) & kAllRows;
  stale_ = 0;
  for (int row = 1; row <= ScreenRows; ++row)
    if ((fresh >> (row - 1)) & 1)
      for (int i = CellIndex(row, 1); i < CellIndex(row + 1, 1); ++i) wanted_[i] = LookOf(cells[i]);
  examined_ = clearFirst_ ? kAllRows : fresh | unfinished_;
  known_.Changes = 0;
  if (cursor.Hidden && known_.CursorVisible != false) {
    out += prices_.Civis;
    known_.CursorVisible = false;
  }
  if (clearFirst_) {
    clearFirst_ = false;
    if (caps_.Has(Cap::clear)) ClearScreen(out, cells);
    out += Body(cursor);
  } else if (ClearingMayPay()) {
    out += KeptOrCleared(cells, cursor);
  } else {
    out += Body(cursor);
  }
  // A single change goes out in one write and cannot be seen half done;
  // the begin and end would only double its cost.
  if (!syncBegin_.empty() && known_.Changes > 1) out = syncBegin_ + out + syncEnd_;
  unfinished_ = Unfinished();
  return out;
}

// The rows gone over that still show something else: an unwritable last
// cell, or what the terminal was not told.
RowSet FrameWriter::Unfinished() const {
  RowSet rows = 0;
  for (int row = 1; row <= rows_; ++row) {
    if (!Examined(row)) continue;
    for (int i = CellIndex(row, 1); i <= CellIndex(row, columns_); ++i)
      if (!Same(wanted_[i], known_.Shown[i])) {
        rows |= RowSet{1} << (row - 1);
        break;
      }
  }
  return rows;
}

void FrameWriter::Save(Trial& into, int from, int to) const {
  into.State = known_;
  into.From = from;
  into.Cells.assign(known_.Shown.begin() + from, known_.Shown.begin() + to);
}

void FrameWriter::Restore(const Trial& from) {
  static_cast<frame_writing::KnownState&>(known_) = from.State;
  std::copy(from.Cells.begin(), from.Cells.end(), known_.Shown.begin() + from.From);
}

// Most of the screen new (another page): clearing it first may leave less
// to draw than erasing what is there. Counting stops once that is known.
bool FrameWriter::ClearingMayPay() const {
  if (!caps_.Has(Cap::clear)) return false;
  int changed = 0;
  for (int row = 1; row <= rows_ && changed < kClearWorthTrying; ++row)
    if (Examined(row))
      for (int i = CellIndex(row, 1); i <= CellIndex(row, columns_); ++i)
        if (!Same(wanted_[i], known_.Shown[i])) ++changed;
  return changed >= kClearWorthTrying;
}

// The frame drawn over what is there and drawn after a clear; the cheaper
// goes, and what the terminal then shows is what it leaves.
std::string FrameWriter::KeptOrCleared(const ScreenCell* cells, const CursorView& cursor) {
  Save(screenBefore_, 0, ScreenCellCount);
  std::string kept = Body(cursor);
  Save(screenKept_, 0, ScreenCellCount);
  Restore(screenBefore_);
  std::string cleared;
  ClearScreen(cleared, cells);
  cleared += Body(cursor);
  if (cleared.size() < kept.size()) return cleared;
  Restore(screenKept_);
  return kept;
}

void FrameWriter::ClearScreen(std::string& out, const ScreenCell* cells) {
  // Only the background matters to the clear; a known pen is changed no
  // more than that needs.
  if (!known_.PenKnown || !ErasesPlain(known_.Pen) || (!bce_ && known_.Pen.Bg >= 0)) {
    const PenChange reset = ChangePen(prices_, known_.Pen, false, Pen{}, AsciiSet());
    out += reset.Bytes;
    known_.Pen = Pen{};
    known_.PenKnown = true;
    AfterReset(reset);
  }
  // Where clearing paints the pen's background, the commonest one of the
  // frame leaves the fewest cells to draw.
  if (bce_) {
    std::array<int, 257> count{};
    for (int i = 0; i < AreaEnd(); ++i) {
      if (!InArea(i)) continue;
      const Pen& pen = pens_[cells[i].Attr];
      if (!pen.Reverse) ++count[static_cast<size_t>(pen.Bg + 1)];
    }
    int best = 0;
    for (int bg = 1; bg < 257; ++bg)
      if (count[static_cast<size_t>(bg)] > count[static_cast<size_t>(best)]) best = bg;
    Pen erasing = known_.Pen;
    erasing.Bg = best - 1;
    SetPen(out, erasing);
  }
  out += prices_.Clear;
  ++known_.Changes;
  examined_ = kAllRows;
  known_.Shown.fill(Look{U' ', ' ', Pen{-1, bce_ ? known_.Pen.Bg : -1}});
  known_.At = {1, 1};
}

std::string FrameWriter::Body(const CursorView& cursor) {
  std::string out;
  const bool shifts = (caps_.Has(Cap::dch) || caps_.Has(Cap::dch1)) && (caps_.Has(Cap::ich) || caps_.Has(Cap::ich1));
  int index = 0;
  while (index < AreaEnd()) {
    if (!Examined(RowOf(index))) {
      index = CellIndex(RowOf(index) + 1, 1);
      continue;
    }
    const int rowEnd = CellIndex(RowOf(index), columns_) + 1;
    int first = index;
    while (first < rowEnd && Same(wanted_[first], known_.Shown[first])) ++first;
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
  while (index < rowEnd) index = Same(wanted_[index], known_.Shown[index]) ? index + 1 : DrawRun(out, index);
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
    if (Same(wanted_[base + column], known_.Shown[base + column])) continue;
    if (from == 0) from = column;
    to = column;
  }
  Shift best;
  if (to - from < kShortestShift) return best;
  int inPlace = 0;
  for (int column = from; column <= to; ++column)
    if (Same(wanted_[base + column], known_.Shown[base + column])) ++inPlace;
  int bestMatches = inPlace + kShortestShift;
  for (int by = 1; by <= kLongestShift && by <= to - from; ++by) {
    int left = 0, right = 0;
    for (int column = from; column + by <= to; ++column) {
      if (Same(wanted_[base + column], known_.Shown[base + column + by])) ++left;
      if (Same(wanted_[base + column + by], known_.Shown[base + column])) ++right;
    }
    if (left > bestMatches) bestMatches = left, best = {from, to, -by};
    if (right > bestMatches) bestMatches = right, best = {from, to, by};
  }
  return best;
}

// The cells from the column on move by `by`: right over blanks inserted
// there if by > 0, left over deleted ones if by < 0.
void FrameWriter::ShiftCells(std::string& out, int row, int column, int by) {
  out += Move(known_.At, {row, column}, false);
  known_.At = {row, column};
  if (!known_.PenKnown || !ErasesPlain(known_.Pen)) SetPen(out, known_.PenKnown ? Plain(known_.Pen) : Pen{});
  const int n = std::min(by < 0 ? -by : by, columns_ - column + 1);
  Cheapest bytes;
  bytes.OfferTimes(by > 0 ? prices_.Ich1 : prices_.Dch1, n);
  bytes.Offer(by > 0 ? prices_.Ich(n) : prices_.Dch(n));
  out += bytes.Take();
  Look* from = &known_.Shown[CellIndex(row, column)];
  Look* end = &known_.Shown[CellIndex(row, columns_)] + 1;
  if (by > 0) {
    std::copy_backward(from, end - n, end);
    std::fill_n(from, n, InsertedBlank());
  } else {
    std::copy(from + n, end, from);
    // What comes in at the margin is blank where the terminal is no wider
    // than the frame, the rest of a wider one's row otherwise.
    std::fill(end - n, end, terminalColumns_ == columns_ ? InsertedBlank() : Look{});
  }
  ++known_.Changes;
}

// Inserted and deleted cells are blanks in the pen's background where the
// terminal erases so; elsewhere their colour is not known.
FrameWriter::Look FrameWriter::InsertedBlank() const {
  if (!bce_ || !known_.PenKnown || known_.Pen.Reverse) return Look{};
  return Look{U' ', ' ', Pen{-1, known_.Pen.Bg}};
}

// Where the cursor goes after the row: the next change below it, or the
// cursor's own place.
CursorPosition FrameWriter::AfterRow(int row, const CursorView& cursor) const {
  for (int below = row + 1; below <= rows_; ++below)
    if (Examined(below))
      for (int column = 1; column <= columns_; ++column)
        if (const int i = CellIndex(below, column); !Same(wanted_[i], known_.Shown[i])) return {below, column};
  return {cursor.Row, cursor.Column};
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
  const CursorPosition then = AfterRow(row, cursor);
  auto cost = [&](const std::string& bytes) { return bytes.size() + (then.Row ? Move(known_.At, then, false).size() : 0); };
  // What drawing the row can change: the row, and the rows after it that
  // are gone over too, where a repeat carries on into them.
  int last = row;
  while (last < rows_ && Examined(last + 1)) ++last;
  const int trialEnd = CellIndex(last + 1, 1);
  Save(rowBefore_, rowStart, trialEnd);
  std::string bestBytes;
  int bestNext = DrawRow(bestBytes, rowStart);
  size_t bestCost = cost(bestBytes);
  Save(rowBest_, rowStart, trialEnd);
  // An unwritable last cell must not be moved.
  const bool lastCellFixed = row == rows_ && caps_.AutoMargins && !caps_.NewlineGlitch;
  for (int way = 0; way < (lastCellFixed ? 1 : 2); ++way) {
    Restore(rowBefore_);
    std::string bytes;
    ShiftRow(bytes, row, shift, way == 0);
    const int next = DrawRow(bytes, rowStart);
    if (cost(bytes) < bestCost) {
      bestCost = cost(bytes);
      bestBytes = std::move(bytes);
      bestNext = next;
      Save(rowBest_, rowStart, trialEnd);
    }
  }
  Restore(rowBest_);
  out += bestBytes;
  return bestNext;
}

// The shift, with (both) the deletion and the insertion that keep the rest
// of the row in place, or the one that moves the text alone.
void FrameWriter::ShiftRow(std::string& out, int row, const Shift& shift, bool both) {
  const int n = shift.By < 0 ? -shift.By : shift.By;
  if (shift.By < 0) {
    ShiftCells(out, row, shift.From, -n);
    if (both) ShiftCells(out, row, shift.To - n + 1, n);
  } else {
    if (both) ShiftCells(out, row, shift.To - n + 1, -n);
    ShiftCells(out, row, shift.From, n);
  }
}

void FrameWriter::SetPen(std::string& out, const Pen& to) {
  const PenChange change = ChangePen(prices_, known_.Pen, known_.PenKnown, to, AsciiSet());
  AfterReset(change);
  out += change.Bytes;
  known_.Pen = to;
  known_.PenKnown = true;
}

// sgr0 may leave the line-drawing set as well (it does on xterm), and may
// choose the ASCII set.
void FrameWriter::AfterReset(const PenChange& change) {
  if (!change.Resets) return;
  if (!unicode_) known_.LineSet.reset();
  if (prices_.Sgr0Sets) known_.AsciiSet = true;
}

void FrameWriter::SetLineSet(std::string& out, bool on) {
  if (unicode_ || known_.LineSet == on) return;
  out += on ? prices_.Smacs : prices_.Rmacs;
  known_.LineSet = on;
}

// The pen for a blank: only the background (and an underline) shows, so
// the colour and brightness already set stay.
Pen FrameWriter::BlankPen(const Pen& wanted) const {
  if (!known_.PenKnown || wanted.Reverse || known_.Pen.Reverse) return wanted;
  Pen pen = known_.Pen;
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
size_t FrameWriter::Price(int row, int from, int to, size_t within) const {
  if (!known_.PenKnown || from < 1 || to > columns_ + 1) return kNoWay;
  size_t price = 0;
  for (int column = from; column < to; ++column) {
    const Look& look = known_.Shown[CellIndex(row, column)];
    if (look.Shows == 0 || !Same(look, Look{look.Shows, look.Code, known_.Pen})) return kNoWay;
    const TerminalGlyph& glyph = glyphs_[look.Code];
    if (!unicode_ && known_.LineSet != glyph.LineSet) return kNoWay;
    price += glyph.Bytes.size();
    if (price > within) return kNoWay;
  }
  return price;
}

std::string FrameWriter::Bytes(int row, int from, int to) const {
  std::string bytes;
  for (int column = from; column < to; ++column) bytes += glyphs_[known_.Shown[CellIndex(row, column)].Code].Bytes;
  return bytes;
}

// A glyph written length times: spelled out, or once and repeated.
// RunBytes' length, without building them where that can be helped.
size_t FrameWriter::RunPrice(const TerminalGlyph& glyph, int length) const {
  const size_t spelled = glyph.Bytes.size() * static_cast<size_t>(length);
  if (length < 2 || repeat_ == WriterOptions::Repeats::None) return spelled;
  if (repeatAny_ && (glyph.Bytes.size() == 1 || repeat_ == WriterOptions::Repeats::Any)) {
    const std::string& tail = prices_.RepeatTail(length);
    return !tail.empty() && glyph.Bytes.size() + tail.size() < spelled ? glyph.Bytes.size() + tail.size() : spelled;
  }
  return glyph.Bytes.size() == 1 ? RunBytes(glyph, length).size() : spelled;
}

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
  return Cheapest::Times(glyph.Bytes, length);
}

int FrameWriter::NextChanged(int row, int after) const {
  for (int column = after + 1; column <= columns_; ++column) {
    const int index = CellIndex(row, column);
    if (!Same(wanted_[index], known_.Shown[index])) return column;
  }
  return 0;
}

void FrameWriter::AfterWrite(int row, int next) {
  // Past the last column the cursor waits at the margin; with am and xenl
  // every terminal of the family agrees that the next glyph starts the next
  // row, and anything else is settled by an absolute move.
  if (next > columns_ && terminalColumns_ <= columns_) {
    if (caps_.AutoMargins && caps_.NewlineGlitch)
      known_.At = {row, columns_, true};
    else
      known_.At = {};
  } else {
    known_.At = {row, next};
  }
}

// The cells from index on that look alike and still differ from what the
// terminal shows, within the row.
FrameWriter::Run FrameWriter::RunAt(int index) const {
  Run run{index, RowOf(index), ColumnOf(index), 1, wanted_[index]};
  while (run.Column + run.Length <= columns_ && Same(wanted_[index + run.Length], run.Wanted)) ++run.Length;
  while (run.Length > 1 && Same(known_.Shown[index + run.Length - 1], run.Wanted)) --run.Length;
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
  if (!IsBlank(look.Shows)) return look.Pen;
  const Pen pen = BlankPen(look.Pen);
  // A blank right before text on the same background takes the text's pen
  // at once: one colour change instead of two.
  if (look.Pen.Reverse || run.Column + run.Length > columns_) return pen;
  const Look after = wanted_[run.Index + run.Length];
  if (!IsBlank(after.Shows) && !after.Pen.Reverse && !after.Pen.Underline && after.Pen.Bg == look.Pen.Bg &&
      PenBytes(after.Pen).size() < PenBytes(pen).size() + ChangePen(prices_, pen, true, after.Pen, AsciiSet()).Bytes.size())
    return after.Pen;
  return pen;
}

// Erasing leaves the cursor where it was, writing moves it past the run;
// which is cheaper depends on where the next change is. The answer is the
// index after the erased or 0 where writing is cheaper.
int FrameWriter::EraseRun(std::string& out, const Run& run, const Pen& pen) {
  const Look& look = run.Wanted;
  bool toEnd = !prices_.El.empty();
  for (int c = run.Column; c <= columns_ && toEnd; ++c)
    toEnd = Same(wanted_[run.Index + (c - run.Column)], look);
  const std::string& erase = toEnd ? prices_.El : prices_.Ech(run.Length);
  if (erase.empty()) return 0;
  const Pen erasePen{-1, look.Pen.Bg};
  Pen erasing = Plain(known_.Pen);
  erasing.Bg = look.Pen.Bg;
  if (!known_.PenKnown) erasing = erasePen;
  const CursorPosition start{run.Row, run.Column};
  size_t eraseCost = Move(known_.At, start, false).size() + PenBytes(erasing).size() + erase.size();
  size_t writeCost = Move(known_.At, start).size() + PenBytes(pen).size() + RunPrice(glyphs_[look.Code], run.Length);
  const int after = NextChanged(run.Row, run.Column + run.Length - 1);
  if (after != 0 && !toEnd) {
    eraseCost += Move(start, {run.Row, after}).size();
    writeCost += Move({run.Row, run.Column + run.Length}, {run.Row, after}).size();
  }
  if (eraseCost >= writeCost) return 0;
  out += Move(known_.At, start, false);
  known_.At = start;
  SetPen(out, erasing);
  out += erase;
  const int last = toEnd ? columns_ : run.Column + run.Length - 1;
  std::fill_n(&known_.Shown[run.Index], last - run.Column + 1, Look{U' ', ' ', erasePen});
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
  while (end > run.Index + run.Length && Same(known_.Shown[end - 1], run.Wanted)) --end;
  run.Length = end - run.Index;
}

// Blanks just before the run that show the run's background are written
// over with its pen where that is cheaper than moving past them.
int FrameWriter::LeadingBlanks(const Run& run, const Pen& pen) const {
  if (!unicode_ || pen.Reverse || pen.Underline || known_.At.Row != run.Row || known_.At.Pending || known_.At.Column >= run.Column) return 0;
  for (int c = known_.At.Column; c < run.Column; ++c) {
    const Look& shown = known_.Shown[CellIndex(run.Row, c)];
    if (!IsBlank(shown.Shows) || shown.Pen.Reverse || shown.Pen.Bg != pen.Bg) return 0;
  }
  const int lead = run.Column - known_.At.Column;
  return static_cast<size_t>(lead) < Move(known_.At, {run.Row, run.Column}).size() ? lead : 0;
}

// The run's glyph written over it; the answer is the index after it.
int FrameWriter::WriteRun(std::string& out, const Run& run, const Pen& pen) {
  const TerminalGlyph& glyph = glyphs_[run.Wanted.Code];
  if (const int lead = LeadingBlanks(run, pen)) {
    SetPen(out, pen);
    out.append(static_cast<size_t>(lead), ' ');
    std::fill_n(&known_.Shown[run.Index - lead], lead, Look{U' ', ' ', pen});
  } else {
    out += Move(known_.At, {run.Row, run.Column});
    SetPen(out, pen);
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
  const int first = known_.At.Pending && !repeatAny_ ? 1 : 0;
  const int rest = run.Length - first;
  const std::string bytes = (first ? glyph.Bytes : std::string()) +
                            (early ? RunBytes(glyph, rest - 1) + glyph.Bytes : RunBytes(glyph, rest));
  if (bytes.size() < glyph.Bytes.size() * static_cast<size_t>(run.Length)) {
    known_.Repeated = true;
    if (glyph.Bytes.size() > 1) known_.RepeatedOther = true;
    if (run.Length > columns_ - run.Column + 1) known_.RepeatedAcross = true;
  }
  out += bytes;
  std::fill_n(&known_.Shown[run.Index], run.Length, Look{run.Wanted.Shows, run.Wanted.Code, pen});
  AfterWrite(RowOf(next - 1), ColumnOf(next - 1) + 1);
  return next;
}

int FrameWriter::DrawRun(std::string& out, int index) {
  Run run = RunAt(index);
  if (Unwritable(run)) return index + 1;
  ++known_.Changes;
  const Pen pen = RunPen(run);
  if (IsBlank(run.Wanted.Shows) && CanErase(run.Wanted.Pen))
    if (const int next = EraseRun(out, run, pen)) return next;
  WrapRun(run);
  return WriteRun(out, run, pen);
}

bool FrameWriter::Repeatable(const TerminalGlyph& glyph) const {
  if (repeat_ == WriterOptions::Repeats::None) return false;
  if (glyph.Bytes.size() == 1) return true;
  return repeatAny_ && repeat_ == WriterOptions::Repeats::Any;
}


// A hidden cursor goes to its place all the same: screen readers and
// braille displays follow it to what has the focus.
void FrameWriter::UpdateCursor(std::string& out, const CursorView& cursor) {
  const CursorPosition target{cursor.Row, cursor.Column};
  out += Move(known_.At, target, false);
  known_.At = target;
  if (cursor.Hidden) return;
  if (known_.CursorVisible != true) {
    out += cursorLook_.Show;
    known_.CursorVisible = true;
    // cnorm may reset the shape too (xterm stops the blinking).
    known_.CursorShape.reset();
    if (cursorLook_.ShapeCap.empty()) known_.CursorShape = Shape::Normal;
  }
  const Shape shape = cursor.Insert ? Shape::Insert : Shape::Normal;
  if (shape == known_.CursorShape) return;
  out += cursorLook_.Shape(caps_, shape == Shape::Insert);
  known_.CursorShape = shape;
}
