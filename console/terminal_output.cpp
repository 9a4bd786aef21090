// The frame writer. Every sequence comes from terminfo; the writer only
// chooses among them by length.
#include "terminal_output.h"

#include <optional>

#include "cp437.h"

namespace {

// DOS numbers blue 1, cyan 3, red 4 and brown 6 where ANSI has red, brown,
// blue and cyan; the swap is its own inverse.
constexpr int kAnsiOfDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The nearest xterm 256-colour entries to the CGA/EGA palette: brown is
// #af5f00, not the dark yellow most terminals show for colour 3.
constexpr int kPaletteOfDos[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

constexpr int kShapeNormal = 0;
constexpr int kShapeInsert = 1;
// DECSCUSR shapes: blinking underline like the PC cursor, a bar for insert.
constexpr int kDecscusrUnderline = 3;
constexpr int kDecscusrBar = 5;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Keeps the shortest of the candidates offered; empty candidates stand for
// a capability the terminal lacks.
struct Cheapest {
  std::optional<std::string> Best;
  void Offer(std::string candidate) {
    if (candidate.empty()) return;
    if (!Best || candidate.size() < Best->size()) Best = std::move(candidate);
  }
};

}  // namespace

ColorMode ColorModeFor(const TerminalCaps& caps) {
  const bool ansi = caps.Has("setaf") && caps.Has("setab");
  const bool dos = caps.Has("setf") && caps.Has("setb");
  if ((!ansi && !dos) || caps.Colors < 8) return ColorMode::None;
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
      pen.Fg = kPaletteOfDos[fg];
      pen.Bg = kPaletteOfDos[bg];
      break;
    case ColorMode::Sixteen:
      pen.Fg = kAnsiOfDos[fg & 7] + (fg & 8);
      pen.Bg = kAnsiOfDos[bg];
      break;
    case ColorMode::Eight:
      pen.Fg = kAnsiOfDos[fg & 7];
      pen.Bg = kAnsiOfDos[bg];
      pen.Bold = (fg & 8) != 0;
      break;
    case ColorMode::None:
      // Without colour, a coloured background is what marks bars and
      // highlights, so it becomes reverse video.
      pen.Bold = (fg & 8) != 0;
      pen.Reverse = bg != 0;
      break;
  }
  return pen;
}

ScreenWriter::ScreenWriter(const TerminalCaps& caps, int terminalColumns)
    : caps_(caps), mode_(ColorModeFor(caps)), terminalColumns_(terminalColumns) {
  for (int code = 0; code < 256; ++code) {
    glyphs_[code] = Cp437Glyph(static_cast<uint8_t>(code));
    AppendUtf8(utf8_[code], glyphs_[code]);
    pens_[code] = PenFor(static_cast<uint8_t>(code), mode_);
  }
  Invalidate();
}

void ScreenWriter::Invalidate() {
  clearFirst_ = true;
  penKnown_ = false;
  at_ = {};
  cursorVisible_ = -1;
  cursorShape_ = -1;
  shown_.fill(Look{});
}

std::string ScreenWriter::Frame(const ScreenCell* cells, const CursorView& cursor) {
  std::string out;
  if (cursor.Hidden && cursorVisible_ != 0) {
    out += ExpandCap(caps_.Get("civis"));
    cursorVisible_ = 0;
  }
  if (clearFirst_ && caps_.Has("clear")) {
    out += ExpandCap(caps_.Get("sgr0"));
    out += ExpandCap(caps_.Get("clear"));
    pen_ = Pen{};
    penKnown_ = true;
    shown_.fill(Look{U' ', Pen{}});
    at_ = {1, 1};
  }
  clearFirst_ = false;
  for (int row = 1; row <= ScreenRows; ++row) {
    int column = 1;
    while (column <= ScreenColumns) {
      const int index = (row - 1) * ScreenColumns + (column - 1);
      if (LookOf(cells[index]) == shown_[index]) {
        ++column;
        continue;
      }
      DrawRun(out, cells, row, column, column);
    }
  }
  UpdateCursor(out, cursor);
  return out;
}

void ScreenWriter::SetPen(std::string& out, const Pen& to) {
  if (penKnown_ && pen_ == to) return;
  Pen now = pen_;
  const bool reset = !penKnown_ || (now.Bold && !to.Bold) || (now.Blink && !to.Blink) ||
                     (now.Reverse && !to.Reverse) || (now.Fg >= 0 && to.Fg < 0) || (now.Bg >= 0 && to.Bg < 0);
  if (reset) {
    out += ExpandCap(caps_.Get("sgr0"));
    now = Pen{};
  }
  if (to.Bold && !now.Bold) out += ExpandCap(caps_.Get("bold"));
  if (to.Blink && !now.Blink) out += ExpandCap(caps_.Get("blink"));
  if (to.Reverse && !now.Reverse) out += ExpandCap(caps_.Get("rev"));
  const bool ansi = caps_.Has("setaf");
  // setf/setb count colours in the DOS order.
  auto number = [&](int n) { return ansi || n < 0 || n > 15 ? n : kAnsiOfDos[n & 7] + (n & 8); };
  if (to.Fg >= 0 && to.Fg != now.Fg) out += ExpandCap(caps_.Get(ansi ? "setaf" : "setf"), number(to.Fg));
  if (to.Bg >= 0 && to.Bg != now.Bg) out += ExpandCap(caps_.Get(ansi ? "setab" : "setb"), number(to.Bg));
  pen_ = to;
  penKnown_ = true;
}

// Writing the cells that are already there moves the cursor as well as any
// cursor motion, and often in fewer bytes: one byte per ASCII cell.
int ScreenWriter::RewriteCost(int row, int from, int to) const {
  if (!penKnown_ || from < 1 || to > ScreenColumns + 1) return -1;
  int cost = 0;
  for (int column = from; column < to; ++column) {
    const Look& look = shown_[(row - 1) * ScreenColumns + (column - 1)];
    if (look.Glyph == 0 || !(look.Ink == pen_)) return -1;
    std::string bytes;
    AppendUtf8(bytes, look.Glyph);
    cost += static_cast<int>(bytes.size());
  }
  return cost;
}

std::string ScreenWriter::Horizontal(int row, int from, int to) const {
  Cheapest best;
  const int n = to > from ? to - from : from - to;
  if (to > from) {
    if (RewriteCost(row, from, to) >= 0) {
      std::string bytes;
      for (int column = from; column < to; ++column)
        AppendUtf8(bytes, shown_[(row - 1) * ScreenColumns + (column - 1)].Glyph);
      best.Offer(bytes);
    }
    best.Offer(Repeat(ExpandCap(caps_.Get("cuf1")), n));
    best.Offer(ExpandCap(caps_.Get("cuf"), n));
  } else {
    best.Offer(Repeat(ExpandCap(caps_.Get("cub1")), n));
    best.Offer(ExpandCap(caps_.Get("cub"), n));
  }
  best.Offer(ExpandCap(caps_.Get("hpa"), to - 1));
  return best.Best.value_or(std::string());
}

std::string ScreenWriter::Move(Position from, Position to) const {
  if (from.Row == to.Row && from.Column == to.Column) return {};
  Cheapest best;
  best.Offer(ExpandCap(caps_.Get("cup"), to.Row - 1, to.Column - 1));
  if (from.Row == 0) return best.Best.value_or(std::string());
  std::string vertical;
  if (to.Row != from.Row) {
    Cheapest v;
    const int n = to.Row > from.Row ? to.Row - from.Row : from.Row - to.Row;
    if (to.Row > from.Row) {
      v.Offer(Repeat(ExpandCap(caps_.Get("cud1")), n));
      v.Offer(ExpandCap(caps_.Get("cud"), n));
    } else {
      v.Offer(Repeat(ExpandCap(caps_.Get("cuu1")), n));
      v.Offer(ExpandCap(caps_.Get("cuu"), n));
    }
    v.Offer(ExpandCap(caps_.Get("vpa"), to.Row - 1));
    if (!v.Best) return best.Best.value_or(std::string());
    vertical = *v.Best;
  }
  if (from.Column == to.Column) {
    best.Offer(vertical);
  } else {
    const std::string direct = Horizontal(to.Row, from.Column, to.Column);
    if (!direct.empty()) best.Offer(vertical + direct);
  }
  const std::string& cr = caps_.Get("cr");
  if (!cr.empty()) {
    const std::string fromLeft = to.Column == 1 ? std::string() : Horizontal(to.Row, 1, to.Column);
    if (to.Column == 1 || !fromLeft.empty()) best.Offer(vertical + ExpandCap(cr) + fromLeft);
  }
  return best.Best.value_or(std::string());
}

void ScreenWriter::DrawRun(std::string& out, const ScreenCell* cells, int row, int column, int& next) {
  const int index = (row - 1) * ScreenColumns + (column - 1);
  const Look look = LookOf(cells[index]);
  // An 80-column terminal without the xenl delay scrolls when its last cell
  // is written; that one cell stays as it is.
  const bool lastCell = row == ScreenRows && column == ScreenColumns;
  if (lastCell && terminalColumns_ <= ScreenColumns && caps_.AutoMargins && !caps_.NewlineGlitch) {
    next = column + 1;
    return;
  }
  out += Move(at_, {row, column});
  SetPen(out, look.Ink);

  int length = 1;
  while (column + length <= ScreenColumns && LookOf(cells[index + length]) == look) ++length;
  while (length > 1 && shown_[index + length - 1] == look) --length;
  const std::string& glyph = utf8_[cells[index].Ch];
  std::string repeated;
  if (length > 1 && glyph.size() == 1 && caps_.Has("rep"))
    repeated = ExpandCap(caps_.Get("rep"), static_cast<unsigned char>(glyph[0]), length);
  if (!repeated.empty() && repeated.size() < static_cast<size_t>(length)) {
    out += repeated;
  } else {
    length = 1;
    out += glyph;
  }
  for (int i = 0; i < length; ++i) shown_[index + i] = look;
  next = column + length;
  // After the last column the cursor waits at the margin in a state that
  // terminals disagree on; the next move is absolute.
  if (next > ScreenColumns && terminalColumns_ <= ScreenColumns)
    at_ = {};
  else
    at_ = {row, next};
}

void ScreenWriter::UpdateCursor(std::string& out, const CursorView& cursor) {
  if (cursor.Hidden) return;
  const Position target{cursor.Row, cursor.Column};
  out += Move(at_, target);
  at_ = target;
  if (cursorVisible_ != 1) {
    out += ExpandCap(caps_.Get("cnorm"));
    cursorVisible_ = 1;
    // cnorm may reset the shape too (xterm stops the blinking).
    cursorShape_ = caps_.Has("Ss") ? -1 : kShapeNormal;
  }
  const int shape = cursor.Insert ? kShapeInsert : kShapeNormal;
  if (shape == cursorShape_) return;
  if (caps_.Has("Ss")) {
    out += ExpandCap(caps_.Get("Ss"), shape == kShapeInsert ? kDecscusrBar : kDecscusrUnderline);
  } else if (shape == kShapeInsert) {
    out += ExpandCap(caps_.Get("cvvis"));
  } else {
    out += ExpandCap(caps_.Get("cnorm"));
  }
  cursorShape_ = shape;
}
