#include "terminal_emulator.h"

#include <algorithm>

#include "terminal/cp437.h"

namespace {
// The tab stops a terminal starts with.
constexpr int kTabWidth = 8;
}  // namespace

// Each byte first shows the shape it names, or itself when it names none. The acsc pairs, name
// then byte sent, then override single entries; bytes from 0x80 up lie outside the table and are
// skipped.
TerminalEmulator::TerminalEmulator(bool backColorErase, std::string_view acsc) : bce_(backColorErase) {
  for (int c = 0; c < 128; ++c) {
    const char32_t shape = LineDrawingGlyph(static_cast<char>(c));
    lineSet_[c] = shape != 0 ? shape : static_cast<char32_t>(c);
  }
  for (size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto sent = static_cast<unsigned char>(acsc[i + 1]);
    if (sent < 0x80 && LineDrawingGlyph(acsc[i]) != 0) lineSet_[sent] = LineDrawingGlyph(acsc[i]);
  }
}

void TerminalEmulator::Feed(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b) {
      i = Escape(bytes, i);
    } else if (c < 0x20) {
      Control(c);
      ++i;
    } else {
      char32_t ch = c;
      size_t length = 1;
      if (c < 0x80 && (sets_[shifted_] == '0' || fontLineSet_)) ch = lineSet_[c];
      if (c >= 0xF0) ch = c & 0x07, length = 4;
      else if (c >= 0xE0) ch = c & 0x0F, length = 3;
      else if (c >= 0xC0) ch = c & 0x1F, length = 2;
      if (i + length > bytes.size()) {
        Unknown += "cut UTF-8 ";
        return;
      }
      for (size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      Put(ch);
      i += length;
    }
  }
}

TerminalEmulator::Cell TerminalEmulator::Erased() const {
  Cell cell{U' ', bce_ ? Pen{-1, pen_.Bg} : Pen{}};
  if (ErasesWithAttributes) {
    cell.Ink.Bold = pen_.Bold;
    cell.Ink.Dim = pen_.Dim;
    cell.Ink.Underline = pen_.Underline;
    cell.Ink.Blink = pen_.Blink;
    cell.Ink.Reverse = pen_.Reverse;
  }
  return cell;
}

// Every cursor move that ends here also cancels a pending wrap, so the next character lands where
// the cursor was put.
void TerminalEmulator::Clamp() {
  Row = std::clamp(Row, 1, ScreenRows);
  Column = std::clamp(Column, 1, ScreenColumns);
  wrapPending_ = false;
}

void TerminalEmulator::Put(char32_t ch) {
  if (wrapPending_) {
    Column = 1;
    if (Row < ScreenRows) ++Row;
    wrapPending_ = false;
  }
  Cells[Row - 1][Column - 1] = {ch, pen_};
  last_ = ch;
  if (WideBoxGlyphs && ch >= U'\u2500' && ch <= U'\u25A0' && Column < ScreenColumns) Cells[Row - 1][Column++] = {U' ', pen_};
  if (Column < ScreenColumns) ++Column;
  else wrapPending_ = true;
}

void TerminalEmulator::Control(unsigned char c) {
  if (c == '\b') --Column;
  // Goes to the next stop: column 5 gives 9, column 9 gives 17, and column 80 gives 81, which
  // Clamp brings back to 80.
  if (c == '\t') Column = (Column - 1) / kTabWidth * kTabWidth + 1 + kTabWidth;
  if (c == '\r') Column = 1;
  if (c == '\n') ++Row;
  if (c == 0x0E) shifted_ = 1;
  if (c == 0x0F) shifted_ = 0;
  // Only the moving controls clamp; SO and SI must leave a pending wrap alone.
  if (c == '\b' || c == '\r' || c == '\n' || c == '\t') Clamp();
}

void TerminalEmulator::Sgr(const std::vector<int>& p) {
  if (p.empty()) pen_ = Pen{};
  for (size_t k = 0; k < p.size(); ++k) {
    const int n = p[k];
    if (n == 0) pen_ = Pen{};
    else if (n == 1) pen_.Bold = true;
    else if (n == 2) pen_.Dim = true;
    else if (n == 4) pen_.Underline = true;
    else if (n == 5) pen_.Blink = true;
    else if (n == 7) pen_.Reverse = true;
    else if (n == 22) pen_.Bold = pen_.Dim = false;
    else if (n == 24) pen_.Underline = false;
    else if (n == 25) pen_.Blink = false;
    else if (n == 27) pen_.Reverse = false;
    else if (n >= 30 && n <= 37) pen_.Fg = n - 30;
    else if (n >= 40 && n <= 47) pen_.Bg = n - 40;
    else if (n >= 90 && n <= 97) pen_.Fg = n - 90 + 8;
    else if (n >= 100 && n <= 107) pen_.Bg = n - 100 + 8;
    else if ((n == 38 || n == 48) && k + 2 < p.size() && p[k + 1] == 5) {
      (n == 38 ? pen_.Fg : pen_.Bg) = p[k + 2];
      k += 2;
    } else if (n == 10) fontLineSet_ = false;
    else if (n == 11 || n == 12) fontLineSet_ = true;
    else Unknown += "m" + std::to_string(n) + " ";
  }
}

size_t TerminalEmulator::Escape(std::string_view b, size_t i) {
  if (i + 1 >= b.size()) return b.size();
  const char kind = b[i + 1];
  if (kind == '(' || kind == ')') {  // designates G0 or G1
    if (i + 2 < b.size()) sets_[kind == ')'] = b[i + 2];
    return i + 3;
  }
  if (kind == '=' || kind == '>') return i + 2;
  if (kind == 'P') {  // a device control string, such as a query: shows nothing
    const size_t end = b.find("\x1b\\", i + 2);
    return end == std::string_view::npos ? b.size() : end + 2;
  }
  if (kind == 'M') {  // reverse index: up a row, at the top scroll (never wanted)
    if (Row == 1) Unknown += "scroll down ";
    --Row;
    Clamp();
    return i + 2;
  }
  if (kind != '[') {
    Unknown += std::string("ESC ") + kind + " ";
    return i + 2;
  }
  size_t k = i + 2;
  bool priv = false;
  if (k < b.size() && b[k] == '?') priv = true, ++k;
  // A query with another private marker (CSI > q, CSI > c) shows nothing.
  const bool query = k < b.size() && (b[k] == '>' || b[k] == '<' || b[k] == '=');
  if (query) ++k;
  std::vector<int> p;
  int value = -1;
  for (; k < b.size() && ((b[k] >= '0' && b[k] <= '9') || b[k] == ';'); ++k) {
    if (b[k] == ';') p.push_back(value < 0 ? 0 : value), value = -1;
    else value = std::min((value < 0 ? 0 : value * 10) + (b[k] - '0'), 99999);
  }
  if (value >= 0) p.push_back(value);
  std::string inter;
  while (k < b.size() && b[k] >= 0x20 && b[k] <= 0x2F) inter += b[k++];
  if (k >= b.size()) {
    Unknown += "cut CSI ";
    return b.size();
  }
  const char final = b[k];
  if (query) return k + 1;
  const int n = p.empty() || p[0] == 0 ? 1 : p[0];
  if (priv) {
    for (int mode : p)
      if (mode == 25) CursorVisible = final == 'h';
  } else if (inter == " " && final == 'q') {
    CursorStyle = p.empty() ? 0 : p[0];
  } else {
    switch (final) {
      case 'H': Row = p.size() > 0 ? n : 1; Column = p.size() > 1 ? p[1] : 1; Clamp(); break;
      case 'G': Column = n; Clamp(); break;
      case 'd': Row = n; Clamp(); break;
      case 'A': Row -= n; Clamp(); break;
      case 'B': Row += n; Clamp(); break;
      case 'C': Column += n; Clamp(); break;
      case 'D': Column -= n; Clamp(); break;
      case 'b': for (int r = 0; r < n && !IgnoresRepeat; ++r) Put(last_); break;
      case 'Z': for (int r = 0; r < n && Column > 1; ++r) Column = (Column - 2) / kTabWidth * kTabWidth + 1; Clamp(); break;
      case '@': {  // insert blanks, the rest of the row moves right
        Cell* line = Cells[Row - 1];
        for (int c = ScreenColumns; c >= Column; --c) line[c - 1] = c - n >= Column ? line[c - n - 1] : Erased();
        wrapPending_ = false;
        break;
      }
      case 'P': {  // delete cells, the rest of the row moves left
        Cell* line = Cells[Row - 1];
        for (int c = Column; c <= ScreenColumns; ++c) line[c - 1] = c + n <= ScreenColumns ? line[c + n - 1] : Erased();
        wrapPending_ = false;
        break;
      }
      case 'm': Sgr(p); break;
      case 'J':
        for (int r = 1; r <= ScreenRows; ++r)
          for (int c = 1; c <= ScreenColumns; ++c)
            if (const int mode = p.empty() ? 0 : p[0];
                mode == 2 || (mode == 0 && (r > Row || (r == Row && c >= Column))) ||
                (mode == 1 && (r < Row || (r == Row && c <= Column))))
              Cells[r - 1][c - 1] = Erased();
        break;
      case 'K':
        for (int c = 1; c <= ScreenColumns; ++c) {
          const int mode = p.empty() ? 0 : p[0];
          if (mode == 2 || (mode == 0 && c >= Column) || (mode == 1 && c <= Column))
            Cells[Row - 1][c - 1] = Erased();
        }
        wrapPending_ = false;
        break;
      case 'X':
        for (int c = Column; c < Column + n && c <= ScreenColumns; ++c) Cells[Row - 1][c - 1] = Erased();
        wrapPending_ = false;
        break;
      case 'h': case 'l': case 't': case 'c': case 'n': break;  // modes, windows, queries
      default: Unknown += std::string("CSI ") + final + " ";
    }
  }
  return k + 1;
}

bool LooksTheSame(const TerminalEmulator::Cell& shown, char32_t glyph, const Pen& ink) {
  if (shown.Glyph != glyph) return false;
  const Pen wanted = ShownPen(ink, glyph);
  // The shortcut for blanks holds only without reverse, which makes the foreground colour visible
  // as the cell's ground; then the whole pens must match.
  if (glyph == U' ' && !wanted.Reverse && !shown.Ink.Reverse)
    return shown.Ink.Bg == wanted.Bg && shown.Ink.Underline == wanted.Underline;
  return shown.Ink == wanted;
}
