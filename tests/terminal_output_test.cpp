// The frame writer: what it sends must leave the terminal showing exactly the
// cells, colours and cursor of the console, in as few bytes as the goals say.
// A small emulator of the xterm family of sequences plays the terminal.
#include "console/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"

namespace {

// Terminfo is looked up against a descriptor on /dev/null, so the result does not depend on the
// terminal the tests run in. A missing entry is recorded as a failure without stopping the test,
// which goes on with empty caps.
TerminalCaps CapsFor(const char* term) {
  const int fd = open("/dev/null", O_WRONLY);
  auto caps = LoadTerminalCaps(term, fd);
  close(fd);
  if (!caps) ADD_FAILURE() << "no terminfo entry for " << term;
  return caps.value_or(TerminalCaps{});
}

// Enough of an ANSI terminal to check the writer: cursor motion, erase, SGR,
// repeat, private modes; 80 columns with xterm's delayed wrap.
class Emulator {
 public:
  struct Cell {
    char32_t Glyph = U' ';
    Pen Ink;
  };
  // Indexed from 0, while Row and Column count from 1 as in the escape sequences; hence the "- 1"
  // at each access.
  Cell Cells[ScreenRows][ScreenColumns];
  int Row = 1, Column = 1;
  bool CursorVisible = true;
  int CursorStyle = 0;  // DECSCUSR
  // Gathered here instead of failing on the spot; ExpectShows requires it to be empty, so a writer
  // that starts using a new sequence needs it taught to Escape first.
  std::string Unknown;  // sequences the emulator does not know

  // Cells, pen and cursor persist between calls, but a half-read sequence does not: each call must
  // end on a complete escape sequence or UTF-8 character.
  void Feed(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto c = static_cast<unsigned char>(bytes[i]);
      if (c == 0x1b) {
        i = Escape(bytes, i);
      } else if (c < 0x20) {
        Control(c);
        ++i;
      } else {
        // UTF-8 decoding: the lead byte gives the length and top bits, each later byte six more.
        // E2 96 91 becomes 2, then 0x96, then 0x2591.
        char32_t ch = c;
        size_t length = 1;
        if (c >= 0xF0) ch = c & 0x07, length = 4;
        else if (c >= 0xE0) ch = c & 0x0F, length = 3;
        else if (c >= 0xC0) ch = c & 0x1F, length = 2;
        for (size_t k = 1; k < length; ++k) ch = (ch << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        Put(ch);
        i += length;
      }
    }
  }

 private:
  Pen pen_;
  char32_t last_ = U' ';
  // Set once column 80 has been written: Column stays at 80 and the next character wraps first.
  bool wrapPending_ = false;

  // Each explicit cursor movement ends here, so it also cancels a pending wrap. There is no
  // scrolling: a move beyond an edge stops at it.
  void Clamp() {
    Row = std::clamp(Row, 1, ScreenRows);
    Column = std::clamp(Column, 1, ScreenColumns);
    wrapPending_ = false;
  }
  // Eighty characters from column 1 leave the cursor on column 80 of the same row; the 81st lands
  // in column 1 of the next. On the last row it starts that row over, as nothing scrolls.
  void Put(char32_t ch) {
    if (wrapPending_) {
      Column = 1;
      if (Row < ScreenRows) ++Row;
      wrapPending_ = false;
    }
    Cells[Row - 1][Column - 1] = {ch, pen_};
    last_ = ch;
    if (Column < ScreenColumns) ++Column;
    else wrapPending_ = true;
  }
  void Control(unsigned char c) {
    if (c == '\b') --Column;
    if (c == '\r') Column = 1;
    if (c == '\n') ++Row;
    // Clamp runs just for the bytes that move the cursor. Other control bytes, such as 0x0F, must
    // leave a pending wrap alone.
    if (c == '\b' || c == '\r' || c == '\n') Clamp();
  }
  // Attributes accumulate in the pen until a 0 or an empty list resets it. Codes not handled here
  // go to Unknown, except 10, which is accepted without effect.
  void Sgr(const std::vector<int>& p) {
    if (p.empty()) pen_ = Pen{};
    for (size_t k = 0; k < p.size(); ++k) {
      const int n = p[k];
      if (n == 0) pen_ = Pen{};
      else if (n == 1) pen_.Bold = true;
      else if (n == 5) pen_.Blink = true;
      else if (n == 7) pen_.Reverse = true;
      else if (n >= 30 && n <= 37) pen_.Fg = n - 30;
      else if (n >= 40 && n <= 47) pen_.Bg = n - 40;
      else if (n >= 90 && n <= 97) pen_.Fg = n - 90 + 8;
      else if (n >= 100 && n <= 107) pen_.Bg = n - 100 + 8;
      else if ((n == 38 || n == 48) && k + 2 < p.size() && p[k + 1] == 5) {
        (n == 38 ? pen_.Fg : pen_.Bg) = p[k + 2];
        // Steps over the two arguments, or the 5 in 38;5;130 would be read again as blink.
        k += 2;
      } else if (n != 10) Unknown += "m" + std::to_string(n) + " ";
    }
  }
  // Takes the index of the ESC byte and returns the index just after the sequence, where Feed
  // resumes.
  size_t Escape(std::string_view b, size_t i) {
    if (i + 1 >= b.size()) return b.size();
    const char kind = b[i + 1];
    if (kind == '(' ) return i + 3;  // character set
    if (kind == '=' || kind == '>') return i + 2;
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
    std::vector<int> p;
    // -1 means no digits yet, which tells an empty parameter from a zero. ";5" gives {0, 5}, while
    // "1;" gives just {1}.
    int value = -1;
    for (; k < b.size() && ((b[k] >= '0' && b[k] <= '9') || b[k] == ';'); ++k) {
      if (b[k] == ';') p.push_back(value < 0 ? 0 : value), value = -1;
      else value = (value < 0 ? 0 : value * 10) + (b[k] - '0');
    }
    if (value >= 0) p.push_back(value);
    std::string inter;
    while (k < b.size() && b[k] >= 0x20 && b[k] <= 0x2F) inter += b[k++];
    const char final = b[k];
    // Movement and repeat counts treat a missing or zero parameter as 1. Sgr, J and the cursor
    // style need the real zero and read p instead.
    const int n = p.empty() || p[0] == 0 ? 1 : p[0];
    if (priv) {
      // Of the private sequences only mode 25 has an effect. The Linux cursor sequence "?0c"
      // passes through here too and does not change CursorStyle.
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
        // Repeats go through Put, so they take the current pen and wrap as printed characters do.
        case 'b': for (int r = 0; r < n; ++r) Put(last_); break;
        case 'm': Sgr(p); break;
        // Erased cells take the whole current pen, foreground included, and the cursor stays put.
        // ExpectShows compares complete pens, so erasing with the wrong pen set fails even where
        // only blanks result.
        case 'J':
          for (int r = 1; r <= ScreenRows; ++r)
            for (int c = 1; c <= ScreenColumns; ++c)
              if ((p.empty() ? 0 : p[0]) == 2 || r > Row || (r == Row && c >= Column))
                Cells[r - 1][c - 1] = {U' ', pen_};
          break;
        case 'h': case 'l': case 't': case 'c': break;
        default: Unknown += std::string("CSI ") + final + " ";
      }
    }
    return k + 1;
  }
};

struct Screen {
  ScreenCell Cells[ScreenCellCount];
  CursorView Cursor;
  // Column and row count from 1. Nothing is clipped: text longer than the row runs on into the
  // next one, so callers keep the width within it.
  void Write(int column, int row, std::string_view text, uint8_t attr) {
    for (char ch : text) Cells[(row - 1) * ScreenColumns + (column++ - 1)] = {static_cast<uint8_t>(ch), attr};
  }
};

// The ASSERT leaves just this function, so a caller that loops has to check HasFailure itself. The
// cursor's style is not compared here.
void ExpectShows(const Emulator& term, const Screen& screen, ColorMode mode, const std::string& where) {
  ASSERT_EQ(term.Unknown, "") << where;
  int wrong = 0;
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell cell = screen.Cells[(row - 1) * ScreenColumns + (column - 1)];
      const Emulator::Cell& shown = term.Cells[row - 1][column - 1];
      const bool same = shown.Glyph == Cp437Glyph(cell.Ch) && shown.Ink == PenFor(cell.Attr, mode);
      // At most three wrong cells are reported per frame, since one misplaced run can spoil
      // hundreds.
      if (!same && wrong++ < 3)
        ADD_FAILURE() << where << ": cell " << column << "," << row << " shows U+" << std::hex
                      << uint32_t(shown.Glyph) << " instead of code " << std::dec << int(cell.Ch);
    }
  // A hidden cursor may be left anywhere, so its position counts only while it shows.
  if (!screen.Cursor.Hidden) {
    EXPECT_EQ(term.Row, screen.Cursor.Row) << where;
    EXPECT_EQ(term.Column, screen.Cursor.Column) << where;
  }
  EXPECT_EQ(term.CursorVisible, !screen.Cursor.Hidden) << where;
}

// Random drawing of the kinds the toolkit does: filled boxes, text runs,
// single cells, cursor moves and shape changes. After every frame the
// emulated terminal must show the whole screen.
TEST(ScreenWriter, EveryFrameLeavesTheTerminalShowingTheCells) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode-256color"}) {
    const TerminalCaps caps = CapsFor(term);
    const ColorMode mode = ColorModeFor(caps);
    // One writer and one emulator live through all the frames, so each frame is checked on top of
    // what the earlier ones left behind.
    ScreenWriter writer(caps, ScreenColumns);
    Emulator emulator;
    Screen screen;
    // The fixed seed is set again for each terminal, so all of them get the same drawing and a
    // failure can be repeated.
    std::mt19937 random(1234);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int frame = 0; frame < 300; ++frame) {
      for (int change = pick(0, 4); change > 0; --change) {
        const int column = pick(1, ScreenColumns), row = pick(1, ScreenRows);
        const auto attr = static_cast<uint8_t>(pick(0, 255));
        // Keeps the run inside the row, as Write requires, yet lets it reach column 80, where the
        // delayed wrap matters.
        const int width = pick(1, ScreenColumns - column + 1);
        switch (pick(0, 3)) {
          case 0:  // a box of one character
            // The condition and the fill are evaluated anew for each row, so the height, one to
            // six rows, and the character are redrawn as the loop goes.
            for (int r = row; r <= std::min(ScreenRows, row + pick(0, 5)); ++r)
              screen.Write(column, r, std::string(width, static_cast<char>(pick(0, 255))), attr);
            break;
          case 1: {  // text
            std::string text;
            for (int k = 0; k < width; ++k) text += static_cast<char>(pick(32, 126));
            screen.Write(column, row, text, attr);
            break;
          }
          default:  // one cell, as typing does
            screen.Write(column, row, std::string(1, static_cast<char>(pick(0, 255))), attr);
        }
      }
      screen.Cursor = {pick(1, ScreenColumns), pick(1, ScreenRows), pick(0, 5) == 0, pick(0, 1) == 1};
      // The emulator keeps its old contents across this call, so the frame has to come out right
      // over a screen that is already full.
      if (frame == 150) writer.Invalidate();
      emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
      ExpectShows(emulator, screen, mode, std::string(term) + " frame " + std::to_string(frame));
      // Later frames build on this one and would only repeat the same error.
      if (HasFailure()) return;
    }
  }
}

TEST(ScreenWriter, UnchangedFrameSendsNothing) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  ScreenWriter writer(caps, ScreenColumns);
  Screen screen;
  screen.Write(3, 4, "Personal Information", 0x1E);
  screen.Cursor = {10, 10, false, false};
  EXPECT_NE(writer.Frame(screen.Cells, screen.Cursor), "");
  EXPECT_EQ(writer.Frame(screen.Cells, screen.Cursor), "");
}

// Typing into a field: the editor has drawn the field, the terminal's pen
// is the field's after the first key, and each key afterwards costs a byte
// or a few.
TEST(ScreenWriter, EditingKeysCostNextToNothing) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    const TerminalCaps caps = CapsFor(term);
    ScreenWriter writer(caps, ScreenColumns);
    Screen screen;
    constexpr uint8_t kField = 0x1F;
    screen.Write(1, 1, std::string(80, '\xB0'), 0x17);
    screen.Write(20, 12, std::string(50, ' '), kField);
    screen.Cursor = {20, 12, false, true};
    writer.Frame(screen.Cells, screen.Cursor);
    // Acts as the editor does: stores the character under the cursor, moves the cursor right and
    // returns the bytes of that frame.
    auto type = [&](char ch) {
      screen.Write(screen.Cursor.Column, 12, std::string(1, ch), kField);
      ++screen.Cursor.Column;
      return writer.Frame(screen.Cells, screen.Cursor);
    };
    type('H');
    // Printing "i" at column 21 already moves the terminal's cursor to 22, where the console wants
    // it, so no motion is needed.
    EXPECT_EQ(type('i'), "i") << term;
    EXPECT_EQ(type('!'), "!") << term;
    --screen.Cursor.Column;
    EXPECT_EQ(writer.Frame(screen.Cells, screen.Cursor).size(), 1u) << term << " Left";
    ++screen.Cursor.Column;
    // Even the shortest cursor-right sequence takes three bytes; sending again the "!" that stands
    // in column 22 moves right in one.
    EXPECT_EQ(writer.Frame(screen.Cells, screen.Cursor).size(), 1u) << term << " Right";
    --screen.Cursor.Column;
    screen.Write(screen.Cursor.Column, 12, " ", kField);
    // Backspace, space, backspace would be three bytes; the limit leaves a little room.
    EXPECT_LE(writer.Frame(screen.Cells, screen.Cursor).size(), 5u) << term << " Backspace";
  }
}

TEST(ScreenWriter, LongRunsUseRepeatWhereTheTerminalHasIt) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  ScreenWriter writer(caps, ScreenColumns);
  Screen screen;
  // Hidden, so that no bytes for placing the cursor count towards the size measured below.
  screen.Cursor = {1, 1, true, false};
  writer.Frame(screen.Cells, screen.Cursor);
  screen.Write(1, 5, std::string(80, '='), 0x07);
  const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
  // One "=" and a repeat of 79 take six bytes; the rest of the allowance is for motion and colour.
  EXPECT_LT(bytes.size(), 30u) << bytes;
  Emulator emulator;
  // The first writer's opening frame was never fed to the emulator, so a new writer draws the
  // whole screen for it.
  ScreenWriter fresh(caps, ScreenColumns);
  emulator.Feed(fresh.Frame(screen.Cells, screen.Cursor));
  ExpectShows(emulator, screen, ColorModeFor(caps), "fresh");
}

TEST(ScreenWriter, CursorShapes) {
  const struct {
    const char* Term;
    bool Hidden;
    bool Insert;
    const char* Expected;  // what the frame must contain
  } cases[] = {
      {"xterm-256color", false, false, "\x1b[3 q"}, {"xterm-256color", false, true, "\x1b[5 q"},
      {"xterm-256color", true, false, "\x1b[?25l"}, {"tmux-256color", false, true, "\x1b[5 q"},
      {"linux", false, true, "\x1b[?8c"},           {"linux", false, false, "\x1b[?0c"},
  };
  for (const auto& c : cases) {
    const TerminalCaps caps = CapsFor(c.Term);
    ScreenWriter writer(caps, ScreenColumns);
    Screen screen;
    screen.Cursor = {5, 5, c.Hidden, c.Insert};
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    // Searches instead of comparing, because a first frame can carry the drawing as well.
    EXPECT_NE(bytes.find(c.Expected), std::string::npos) << c.Term << " hidden " << c.Hidden << " insert " << c.Insert;
  }
}

// Expected lists foreground, background, bold, blink and reverse. In sixteen colours 0x1E has
// foreground 14 and background 1; swapping the lowest and third bits of each colour turns them
// into 11 and 4. The top bit of 0x8F becomes blink, not a bright background.
TEST(PenFor, DosColoursOnEachKindOfTerminal) {
  const struct {
    uint8_t Attr;
    ColorMode Mode;
    Pen Expected;
  } cases[] = {
      // DOS blue/red and cyan/brown sit at swapped ANSI numbers.
      {0x1E, ColorMode::Sixteen, {11, 4, false, false, false}},
      {0x46, ColorMode::Sixteen, {3, 1, false, false, false}},
      {0x3C, ColorMode::Sixteen, {9, 6, false, false, false}},
      {0x8F, ColorMode::Sixteen, {15, 0, false, true, false}},
      // Eight colours: bright is bold.
      {0x1E, ColorMode::Eight, {3, 4, true, false, false}},
      {0x07, ColorMode::Eight, {7, 0, false, false, false}},
      // 256 colours: the real DOS palette, brown included.
      {0x06, ColorMode::Palette256, {130, 16, false, false, false}},
      {0x71, ColorMode::Palette256, {19, 248, false, false, false}},
      // No colour: highlighted bars in reverse video.
      {0x70, ColorMode::None, {-1, -1, false, false, true}},
      {0x1F, ColorMode::None, {-1, -1, true, false, true}},
      {0x0E, ColorMode::None, {-1, -1, true, false, false}},
      {0x07, ColorMode::None, {-1, -1, false, false, false}},
  };
  for (const auto& c : cases) {
    const Pen pen = PenFor(c.Attr, c.Mode);
    // Blink and reverse are compared too but not printed, so a mismatch may show equal values in
    // the message.
    EXPECT_TRUE(pen == c.Expected) << "attr " << std::hex << int(c.Attr) << " mode " << int(c.Mode) << std::dec
                                   << ": fg " << pen.Fg << " bg " << pen.Bg << " bold " << pen.Bold;
  }
  EXPECT_EQ(ColorModeFor(CapsFor("xterm-256color")), ColorMode::Palette256);
  EXPECT_EQ(ColorModeFor(CapsFor("screen")), ColorMode::Eight);
  // Built by hand, so this case depends on no terminfo entry: sixteen colours plus strings to set
  // foreground and background.
  TerminalCaps sixteen;
  sixteen.Colors = 16;
  sixteen.Strings = {{"setaf", "\x1b[3%p1%dm"}, {"setab", "\x1b[4%p1%dm"}};
  EXPECT_EQ(ColorModeFor(sixteen), ColorMode::Sixteen);
  EXPECT_EQ(ColorModeFor(CapsFor("vt100")), ColorMode::None);
}

}  // namespace
