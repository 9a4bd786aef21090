// The frame writer: what it sends must leave the terminal showing exactly the
// cells, colours and cursor of the console, in as few bytes as the goals say.
// A small emulator of the xterm family of sequences plays the terminal.
#include "terminal/output/frame_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/terminal_emulator.h"
#include "support/terminal_caps_for.h"
#include "terminal/identity/terminal_identity.h"

namespace {

struct Screen {
  ScreenCell Cells[ScreenCellCount];
  CursorView Cursor;
  void Write(int column, int row, std::string_view text, uint8_t attr) {
    for (char ch : text) Cells[(row - 1) * ScreenColumns + (column++ - 1)] = {static_cast<uint8_t>(ch), attr};
  }
};

void ExpectShows(const TerminalEmulator& term, const Screen& screen, const TerminalCaps& caps, const std::string& where,
                 bool unicode = true, bool noColor = false, bool narrowBoxes = false) {
  ASSERT_EQ(term.Unknown, "") << where;
  const ColorMode mode = ColorModeFor(caps, noColor);
  int wrong = 0;
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell cell = screen.Cells[(row - 1) * ScreenColumns + (column - 1)];
      const TerminalEmulator::Cell& shown = term.Cells[row - 1][column - 1];
      const bool same = LooksTheSame(shown, GlyphFor(cell.Ch, unicode, caps, narrowBoxes).Shows, PenFor(cell.Attr, mode));
      if (!same && wrong++ < 3)
        ADD_FAILURE() << where << ": cell " << column << "," << row << " shows U+" << std::hex
                      << uint32_t(shown.Glyph) << " instead of code " << std::dec << int(cell.Ch);
    }
  // Hidden or not, the cursor stands where the console has it.
  EXPECT_EQ(term.Row, screen.Cursor.Row) << where;
  EXPECT_EQ(term.Column, screen.Cursor.Column) << where;
  if (caps.Has(Cap::civis)) {
    EXPECT_EQ(term.CursorVisible, !screen.Cursor.Hidden) << where;
  }
}

// Hand-made entries, for what no entry on the test machine has: colours
// only through setf/setb, which count them in the DOS order (xterm's own
// strings turn that order into SGR), and a rep that begins with its count
// (an erase of the run, then the glyph and CSI b).
void OnlySetfSetb(TerminalCaps& caps) {
  caps.Strings[static_cast<size_t>(Cap::setaf)].reset();
  caps.Strings[static_cast<size_t>(Cap::setab)].reset();
}
void CountFirstRep(TerminalCaps& caps) { caps.Set(Cap::rep, "\x1b[%p2%dX%p1%c\x1b[%p2%{1}%-%db"); }
// An sgr0 that joins a longer SGR and leaves the line-drawing set too, the
// set being an SGR font as on the SCO console (att6386, scoansi): a pen
// change that begins with it resets the set, whatever else it sets.
void JoinableSgr0(TerminalCaps& caps) {
  caps.Set(Cap::sgr0, "\x1b[0;10m");
  caps.Set(Cap::smacs, "\x1b[12m");
  caps.Set(Cap::rmacs, "\x1b[10m");
  caps.Strings[static_cast<size_t>(Cap::enacs)].reset();
}

// Random drawing of the kinds the toolkit does: filled boxes, text runs,
// single cells, cursor moves and shape changes. After every frame the
// emulated terminal must show the whole screen, in UTF-8 and in the 7-bit
// fallback of a locale that is not, though it gives erased cells the pen's
// attributes.
TEST(FrameWriter, EveryFrameLeavesTheTerminalShowingTheCells) {
  using Repeats = WriterOptions::Repeats;
  const struct {
    const char* Term;
    bool Unicode;
    Repeats Repeat = Repeats::Any;
    bool Known = false;  // repeats across rows, synchronized output, DECSCUSR
    void (*HandMade)(TerminalCaps&) = nullptr;
    bool NoColor = false;
    bool Wide = false;  // a terminal that draws box glyphs two cells wide
  } cases[] = {
      {"xterm-256color", true},  {"xterm-256color", true, Repeats::Ascii}, {"tmux-256color", true},
      {"screen", true},          {"linux", true},                          {"rxvt-unicode-256color", true},
      {"vt100", true},           {"xterm-256color", false},                {"tmux-256color", false},
      {"screen", false},         {"linux", false},                         {"vt100", false},
      {"xterm-256color", true, Repeats::Any, true}, {"xterm-256color", false, Repeats::Any, true},
      {"rxvt-unicode-256color", true, Repeats::Any, true}, {"screen-256color", true, Repeats::None},
      {"xterm-256color", true, Repeats::None},
      {"xterm", true, Repeats::Any, false, OnlySetfSetb}, {"xterm", false, Repeats::Any, false, OnlySetfSetb},
      {"xterm-256color", true, Repeats::Any, false, CountFirstRep},
      {"xterm-256color", false, Repeats::Any, false, JoinableSgr0},
      // The monochrome look, with dim and underline, on an erasing terminal.
      {"xterm-256color", true, Repeats::Any, false, nullptr, true}, {"linux", false, Repeats::Any, false, nullptr, true},
      {"xterm-256color", true, Repeats::Any, true, nullptr, false, true},
  };
  for (const auto& c : cases) {
    TerminalCaps caps = CapsFor(c.Term);
    if (c.HandMade) c.HandMade(caps);
    WriterOptions options{c.Unicode, c.Repeat};
    options.RepeatWraps = c.Known;
    options.NoColor = c.NoColor;
    options.WideBoxGlyphs = c.Wide;
    // screen under an xterm TERM: bce in terminfo, not in the terminal.
    caps = PatchedCaps(caps, {.Decscusr = c.Known && !caps.Has(Cap::Ss),
                              .NoBackColorErase = c.Repeat == Repeats::None && std::string(c.Term) == "xterm-256color",
                              .Synchronized = c.Known});
    FrameWriter writer(caps, ScreenColumns, options);
    // Told which rows changed, as the console tells it: the same bytes.
    FrameWriter told(caps, ScreenColumns, options);
    TerminalEmulator emulator(caps.BackColorErase);
    emulator.ErasesWithAttributes = true;
    emulator.WideBoxGlyphs = c.Wide;
    emulator.Feed(ExpandCap(caps.Get(Cap::enacs)));
    Screen screen;
    Screen last = screen;
    std::mt19937 random(1234);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int frame = 0; frame < 300; ++frame) {
      for (int change = pick(0, 4); change > 0; --change) {
        const int column = pick(1, ScreenColumns), row = pick(1, ScreenRows);
        const auto attr = static_cast<uint8_t>(pick(0, 255));
        const int width = pick(1, ScreenColumns - column + 1);
        switch (pick(0, 5)) {
          case 0:  // a box of one character
            for (int r = row; r <= std::min(ScreenRows, row + pick(0, 5)); ++r)
              screen.Write(column, r, std::string(width, static_cast<char>(pick(0, 255))), attr);
            break;
          case 1: {  // text
            std::string text;
            for (int k = 0; k < width; ++k) text += static_cast<char>(pick(32, 126));
            screen.Write(column, row, text, attr);
            break;
          }
          case 2:  // blanks, as clearing a window does
            for (int r = row; r <= std::min(ScreenRows, row + pick(0, 5)); ++r)
              screen.Write(column, r, std::string(width, pick(0, 1) ? ' ' : '\0'), attr);
            break;
          case 4: {  // part of a row shifted sideways, as editing does
            ScreenCell* line = screen.Cells + (row - 1) * ScreenColumns;
            const int by = pick(-8, 8), end = column + width - 1;
            if (by > 0)
              for (int x = end; x >= column + by; --x) line[x - 1] = line[x - 1 - by];
            else
              for (int x = column; x - by <= end; ++x) line[x - 1] = line[x - 1 - by];
            break;
          }
          default:  // one cell, as typing does
            screen.Write(column, row, std::string(1, static_cast<char>(pick(0, 255))), attr);
        }
      }
      // Now and then another page: most of the screen at once, where
      // clearing it first may pay.
      if (frame % 25 == 24) {
        const char fill = pick(0, 1) ? ' ' : static_cast<char>(pick(33, 126));
        const auto attr = static_cast<uint8_t>(pick(0, 255));
        for (int row = pick(1, 4); row <= ScreenRows - pick(0, 4); ++row)
          screen.Write(1, row, std::string(ScreenColumns, fill), attr);
      }
      screen.Cursor = {pick(1, ScreenColumns), pick(1, ScreenRows), pick(0, 5) == 0, pick(0, 1) == 1};
      if (frame == 150) writer.Invalidate(), told.Invalidate();
      const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
      RowSet changed = 0;
      for (int row = 0; row < ScreenRows; ++row)
        for (int column = 0; column < ScreenColumns; ++column) {
          const ScreenCell a = screen.Cells[row * ScreenColumns + column], b = last.Cells[row * ScreenColumns + column];
          if (a.Ch != b.Ch || a.Attr != b.Attr) changed |= RowSet{1} << row;
        }
      last = screen;
      const std::string where = std::string(c.Term) + (c.Unicode ? "" : " 7-bit") + (c.Known ? " known" : "") +
                                (c.HandMade == OnlySetfSetb    ? " setf/setb"
                                 : c.HandMade == JoinableSgr0  ? " joinable sgr0"
                                 : c.HandMade                  ? " count-first rep"
                                                               : "") +
                                (c.NoColor ? " NO_COLOR" : "") + (c.Wide ? " wide boxes" : "") + " frame " +
                                std::to_string(frame);
      if (!c.Unicode) {
        for (char ch : bytes) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << where;
      }
      EXPECT_EQ(told.Frame(screen.Cells, screen.Cursor, frame == 0 ? kAllRows : changed), bytes) << where;
      emulator.Feed(bytes);
      ExpectShows(emulator, screen, caps, where, c.Unicode, c.NoColor, c.Wide);
      if (HasFailure()) return;
    }
  }
}

// A pen reset is sgr0 in full only until the terminal's character set is
// known: after the first, a Unicode writer sends its pen part alone, joined
// with the new pen; a 7-bit one, which switches to line drawing, keeps it.
TEST(FrameWriter, ResetsLeaveTheKnownCharacterSetAlone) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  ASSERT_EQ(caps.Get(Cap::sgr0), "\x1b(B\x1b[m");
  const struct {
    bool Unicode;
    uint8_t Attr;  // after a dim cell (dark blue): plain, bold, underlined
    const char* Reset;
  } cases[] = {
      {true, 0x07, "\x1b[mb"},         {true, 0x0F, "\x1b[0;1mb"},  {true, 0x09, "\x1b[0;4mb"},
      {false, 0x07, "\x1b(B\x1b[m"}, {false, 0x0F, "\x1b(B\x1b[m\x1b[1m"}, {false, 0x09, "\x1b(B\x1b[m\x1b[4m"},
  };
  for (const auto& c : cases) {
    WriterOptions options{c.Unicode};
    options.NoColor = true;
    FrameWriter writer(caps, ScreenColumns, options);
    Screen screen;
    for (ScreenCell& cell : screen.Cells) cell = {' ', 0x07};
    screen.Write(1, 1, "a", 0x01);
    const std::string first = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_NE(first.find("\x1b(B"), std::string::npos) << "the first frame chooses the set";
    screen.Write(1, 1, "b", c.Attr);
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_NE(bytes.find(c.Reset), std::string::npos) << c.Unicode << " " << int(c.Attr) << ": " << bytes;
    if (c.Unicode) {
      EXPECT_EQ(bytes.find("\x1b(B"), std::string::npos) << bytes;
    }
  }
}

TEST(FrameWriter, UnchangedFrameSendsNothing) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  FrameWriter writer(caps, ScreenColumns);
  Screen screen;
  screen.Write(3, 4, "Personal Information", 0x1E);
  screen.Cursor = {10, 10, false, false};
  EXPECT_NE(writer.Frame(screen.Cells, screen.Cursor), "");
  EXPECT_EQ(writer.Frame(screen.Cells, screen.Cursor), "");
}

// Typing into a field: the editor has drawn the field, the terminal's pen
// is the field's after the first key, and each key afterwards costs a byte
// or a few.
TEST(FrameWriter, EditingKeysCostNextToNothing) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    const TerminalCaps caps = CapsFor(term);
    FrameWriter writer(caps, ScreenColumns);
    Screen screen;
    constexpr uint8_t kField = 0x1F;
    screen.Write(1, 1, std::string(80, '\xB0'), 0x17);
    screen.Write(20, 12, std::string(50, ' '), kField);
    screen.Cursor = {20, 12, false, true};
    writer.Frame(screen.Cells, screen.Cursor);
    auto type = [&](char ch) {
      screen.Write(screen.Cursor.Column, 12, std::string(1, ch), kField);
      ++screen.Cursor.Column;
      return writer.Frame(screen.Cells, screen.Cursor);
    };
    type('H');
    EXPECT_EQ(type('i'), "i") << term;
    EXPECT_EQ(type('!'), "!") << term;
    --screen.Cursor.Column;
    EXPECT_EQ(writer.Frame(screen.Cells, screen.Cursor).size(), 1u) << term << " Left";
    ++screen.Cursor.Column;
    EXPECT_EQ(writer.Frame(screen.Cells, screen.Cursor).size(), 1u) << term << " Right";
    --screen.Cursor.Column;
    screen.Write(screen.Cursor.Column, 12, " ", kField);
    EXPECT_LE(writer.Frame(screen.Cells, screen.Cursor).size(), 5u) << term << " Backspace";
  }
}

// Told that the terminal repeats only ASCII (tmux before 3.5 under an xterm
// TERM) or nothing (screen), the writer spells the other runs out.
TEST(FrameWriter, RepeatsOnlyWhatTheTerminalRepeats) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  using Repeats = WriterOptions::Repeats;
  const struct {
    Repeats Repeat;
    char Glyph;
    bool Repeated;
  } cases[] = {{Repeats::Any, '\xB0', true},  {Repeats::Any, '=', true},    {Repeats::Ascii, '\xB0', false},
               {Repeats::Ascii, '=', true},    {Repeats::None, '=', false}};
  for (const auto& c : cases) {
    FrameWriter writer(caps, ScreenColumns, {true, c.Repeat});
    Screen screen;
    screen.Cursor = {1, 1, true, false};
    writer.Frame(screen.Cells, screen.Cursor);
    screen.Write(1, 5, std::string(40, c.Glyph), 0x07);
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_EQ(bytes.find("\x1b[39b") != std::string::npos, c.Repeated) << int(c.Repeat) << " " << c.Glyph;
  }
}

TEST(FrameWriter, LongRunsUseRepeatWhereTheTerminalHasIt) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  FrameWriter writer(caps, ScreenColumns);
  Screen screen;
  screen.Cursor = {1, 1, true, false};
  writer.Frame(screen.Cells, screen.Cursor);
  screen.Write(1, 5, std::string(80, '='), 0x07);
  const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
  EXPECT_LT(bytes.size(), 30u) << bytes;
  TerminalEmulator emulator;
  FrameWriter fresh(caps, ScreenColumns);
  emulator.Feed(fresh.Frame(screen.Cells, screen.Cursor));
  ExpectShows(emulator, screen, caps, "fresh");
}

// The big frames of the program, with their costs on a terminal that has
// rep, ech and bce: a light-shade backdrop, a window cleared to blanks, a
// shadow, a bar moving down a form. Each must also draw right.
TEST(FrameWriter, BigFramesCostFewBytes) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  auto backdrop = [](Screen& s) {
    for (int row = 2; row <= 24; ++row) s.Write(1, row, std::string(80, '\xB0'), 0x07);
  };
  auto window = [](Screen& s) {
    for (int row = 5; row <= 18; ++row) s.Write(10, row, std::string(60, ' '), 0x1F);
  };
  auto shadow = [](Screen& s) {
    for (int row = 6; row <= 19; ++row) s.Write(70, row, "\xB0\xB0", 0x08);
    s.Write(12, 19, std::string(60, '\xB0'), 0x08);
  };
  auto bar = [](int row) {
    return [row](Screen& s) {
      for (int r = 6; r <= 12; ++r) s.Write(12, r, "Field name     :", r == row ? 0x1F : 0x17);
    };
  };
  const struct {
    const char* What;
    std::function<void(Screen&)> Before, Change;
    size_t MaxBytes;
  } cases[] = {
      // A few bytes a row: the glyph, its repeat and the way to the next row.
      {"backdrop", [](Screen&) {}, backdrop, 23 * 9},
      {"window of blanks", backdrop, window, 14 * 13},
      {"shadow", [&](Screen& s) { backdrop(s); window(s); }, shadow, 150},
      {"bar down a row", [&](Screen& s) { window(s); bar(7)(s); }, bar(8), 2 * 16 + 24},
  };
  for (const auto& c : cases) {
    FrameWriter writer(caps, ScreenColumns);
    TerminalEmulator emulator(caps.BackColorErase);
    Screen screen;
    screen.Cursor = {1, 1, true, false};
    c.Before(screen);
    emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
    c.Change(screen);
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_LE(bytes.size(), c.MaxBytes) << c.What;
    emulator.Feed(bytes);
    ExpectShows(emulator, screen, caps, c.What);
  }
}

// Between frames the pen is never reset: going from one colour pair to
// another sets only what differs, in one sequence.
TEST(FrameWriter, ColourChangesAreMinimal) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  FrameWriter writer(caps, ScreenColumns);
  Screen screen;
  screen.Cursor = {1, 1, true, false};
  writer.Frame(screen.Cells, screen.Cursor);
  const struct {
    uint8_t Attr;
    const char* Sequence;
  } steps[] = {{0x1F, "\x1b[97;44m"}, {0x1E, "\x1b[93m"}, {0x4E, "\x1b[41m"}, {0x07, "\x1b[37;40m"}, {0x06, "\x1b[38;5;130m"}};
  for (const auto& step : steps) {
    screen.Write(40, 12, "X", step.Attr);
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_EQ(bytes.find(ExpandCap(caps.Get(Cap::sgr0))), std::string::npos) << std::hex << int(step.Attr);
    EXPECT_NE(bytes.find(step.Sequence), std::string::npos) << std::hex << int(step.Attr);
  }
}

TEST(FrameWriter, CursorShapes) {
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
    FrameWriter writer(caps, ScreenColumns);
    Screen screen;
    screen.Cursor = {5, 5, c.Hidden, c.Insert};
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_NE(bytes.find(c.Expected), std::string::npos) << c.Term << " hidden " << c.Hidden << " insert " << c.Insert;
  }
}

// Which bytes a code goes out as: UTF-8, or in a 7-bit locale the
// terminal's own line-drawing character where its acsc has the shape.
TEST(GlyphFor, EachTerminalsLineDrawingOrAscii) {
  const struct {
    const char* Term;  // nullptr: an entry without a line-drawing set
    bool Unicode;
    uint8_t Code;
    const char* Bytes;
    bool LineSet;
  } cases[] = {
      {"xterm-256color", true, 0xDA, "\xE2\x94\x8C", false},
      {"xterm-256color", true, 0x82, "\xC3\xA9", false},
      {"xterm-256color", false, 0xDA, "l", true},
      {"xterm-256color", false, 0xCD, "q", true},
      {"xterm-256color", false, 0xB0, "a", true},
      {"xterm-256color", false, 0x82, "e", false},
      // xterm's acsc has no arrows or block; tmux's has.
      {"xterm-256color", false, 0x10, ">", false},
      {"tmux-256color", false, 0x10, "+", true},
      {"xterm-256color", false, 0xDB, "#", false},
      {"linux", false, 0xDB, "0", true},
      {"linux", false, 0xC4, "q", true},
      {nullptr, false, 0xC4, "-", false},
      {nullptr, false, 0xB0, ":", false},
  };
  for (const auto& c : cases) {
    const TerminalCaps caps = c.Term ? CapsFor(c.Term) : TerminalCaps{};
    const TerminalGlyph glyph = GlyphFor(c.Code, c.Unicode, caps);
    EXPECT_EQ(glyph.Bytes, c.Bytes) << (c.Term ? c.Term : "none") << " code " << int(c.Code);
    EXPECT_EQ(glyph.LineSet, c.LineSet) << (c.Term ? c.Term : "none") << " code " << int(c.Code);
  }
}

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
      // 256 colours: the short ANSI numbers, but DOS brown from the palette.
      {0x06, ColorMode::Palette256, {130, 0, false, false, false}},
      {0x6E, ColorMode::Palette256, {11, 130, false, false, false}},
      {0x71, ColorMode::Palette256, {4, 7, false, false, false}},
      {0x08, ColorMode::Palette256, {8, 0, false, false, false}},
      // No colour: a coloured background is reverse video, and the
      // foreground is plain, bold, dim or underlined by its role; without
      // dim, underline stands in and the bright colours add bold.
      {0x70, ColorMode::None, {.Reverse = true}},
      {0x1F, ColorMode::None, {.Bold = true, .Reverse = true}},
      {0x1E, ColorMode::None, {.Reverse = true, .Underline = true}},
      {0x0E, ColorMode::None, {.Underline = true}},
      {0x07, ColorMode::None, {}},
      {0x08, ColorMode::None, {.Dim = true, .Underline = true}},
      {0x88, ColorMode::None, {.Blink = true, .Dim = true, .Underline = true}},
      {0x08, ColorMode::NoneWithoutDim, {.Underline = true}},
      {0x0B, ColorMode::NoneWithoutDim, {.Bold = true, .Underline = true}},
      {0x0F, ColorMode::NoneWithoutDim, {.Bold = true}},
  };
  for (const auto& c : cases) {
    const Pen pen = PenFor(c.Attr, c.Mode);
    EXPECT_TRUE(pen == c.Expected) << "attr " << std::hex << int(c.Attr) << " mode " << int(c.Mode) << std::dec
                                   << ": fg " << pen.Fg << " bg " << pen.Bg << " bold " << pen.Bold;
  }
  EXPECT_EQ(ColorModeFor(CapsFor("xterm-256color")), ColorMode::Palette256);
  EXPECT_EQ(ColorModeFor(CapsFor("screen")), ColorMode::Eight);
  TerminalCaps sixteen;
  sixteen.Colors = 16;
  sixteen.Set(Cap::setaf, "\x1b[3%p1%dm");
  sixteen.Set(Cap::setab, "\x1b[4%p1%dm");
  EXPECT_EQ(ColorModeFor(sixteen), ColorMode::Sixteen);
  EXPECT_EQ(ColorModeFor(CapsFor("vt100")), ColorMode::NoneWithoutDim);
  EXPECT_EQ(ColorModeFor(CapsFor("xterm-256color"), true), ColorMode::None);
  TerminalCaps dos = CapsFor("xterm");
  OnlySetfSetb(dos);
  EXPECT_EQ(ColorModeFor(dos), ColorMode::Eight);
}

}  // namespace

namespace {

// Options learnt from the terminal's answers take effect on the next frame,
// without redrawing what it shows already.
TEST(FrameWriter, OptionsChangeMidRun) {
  using Repeats = WriterOptions::Repeats;
  const TerminalCaps terminfo = CapsFor("rxvt-unicode-256color");
  TerminalCaps caps = PatchedCaps(terminfo, {});
  FrameWriter writer(caps, ScreenColumns, {true, Repeats::Ascii});
  TerminalEmulator emulator(caps.BackColorErase, caps.Get(Cap::acsc));
  Screen screen;
  screen.Write(1, 1, std::string(80, '\xB0'), 0x07);
  screen.Cursor = {5, 5, false, true};
  emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
  EXPECT_EQ(emulator.CursorStyle, 0) << "no Ss, no DECSCUSR yet";

  // The answers prove DECSCUSR and synchronized output: the capabilities
  // the writer reads are patched, then it is told.
  caps = PatchedCaps(terminfo, {.Decscusr = true, .Synchronized = true});
  writer.SetOptions({true, Repeats::Ascii});
  std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
  EXPECT_EQ(bytes, "\x1b[5 q") << "only the shape, and one change is not wrapped";
  emulator.Feed(bytes);
  EXPECT_EQ(emulator.CursorStyle, 5);

  screen.Write(1, 3, "Two", 0x1E);
  screen.Write(1, 9, "changes", 0x1F);
  bytes = writer.Frame(screen.Cells, screen.Cursor);
  EXPECT_EQ(bytes.rfind("\x1b[?2026h", 0), 0u) << bytes;
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "\x1b[?2026l") << bytes;
  emulator.Feed(bytes);
  ExpectShows(emulator, screen, caps, "synchronized");
}

}  // namespace

namespace {

// A form's row: backdrop, a window with its border and shadow, and a
// 50-cell field in it, as the field editor leaves them.
constexpr int kFieldStart = 15, kFieldWidth = 50, kFieldRow = 12;
constexpr uint8_t kFieldAttr = 0x1F;

void FormRow(Screen& screen) {
  for (int row = 1; row <= ScreenRows; ++row) screen.Write(1, row, std::string(80, '\xB0'), 0x07);
  for (int row = 8; row <= 16; ++row) {
    screen.Write(9, row, "\xB3" + std::string(61, ' ') + "\xB3", 0x1F);
    screen.Write(72, row, "\xB0\xB0", 0x08);
  }
  screen.Write(11, kFieldRow, "Name", 0x1E);
}

void Field(Screen& screen, const std::string& text) {
  std::string shown = text.substr(0, kFieldWidth);
  shown.resize(kFieldWidth, ' ');
  screen.Write(kFieldStart, kFieldRow, shown, kFieldAttr);
}

// Each move the writer has beside plain writing: cells shifted sideways
// (typing into the middle of a field, deleting, a scrolled view), the
// screen cleared for a new page, a repeat across the end of a row, tabs.
// The terminal must show the frame cell by cell on every entry; on xterm's
// the cost is bounded too.
TEST(FrameWriter, ShiftsClearsRepeatsAndTabs) {
  const std::string text = "The quick brown fox jumps over the lazy dog and then some more words";
  const struct {
    const char* What;
    std::function<void(Screen&)> Before, After;
    size_t MaxBytes;       // on xterm-256color, with the field's pen in force
    const char* Contains;  // what xterm's frame must use
  } cases[] = {
      {"typing in a scrolled view",
       [&](Screen& s) { Field(s, text.substr(10)); s.Cursor = {kFieldStart + 49, kFieldRow, false, true}; },
       [&](Screen& s) { Field(s, text.substr(11)); }, 20, "\x1b[P"},
      {"insert mid-field",
       [&](Screen& s) { Field(s, text.substr(0, 40)); s.Cursor = {kFieldStart + 10, kFieldRow, false, true}; },
       [&](Screen& s) {
         Field(s, text.substr(0, 10) + "X" + text.substr(10, 30));
         s.Cursor.Column++;
       },
       20, "\x1b[1@"},
      {"backspace mid-field",
       [&](Screen& s) { Field(s, text.substr(0, 40)); s.Cursor = {kFieldStart + 11, kFieldRow, false, true}; },
       [&](Screen& s) {
         Field(s, text.substr(0, 10) + text.substr(11, 29));
         s.Cursor.Column--;
       },
       20, "\x1b[P"},
      {"delete of a word",
       [&](Screen& s) { Field(s, text.substr(0, 45)); s.Cursor = {kFieldStart + 4, kFieldRow, false, false}; },
       [&](Screen& s) { Field(s, text.substr(0, 4) + text.substr(10, 35)); }, 20, "\x1b[6P"},
      {"new page",
       [&](Screen& s) {
         for (int row = 1; row <= ScreenRows; ++row) s.Write(1, row, text.substr(row % 7, 80), 0x1E);
         s.Cursor = {1, 1, true, false};
       },
       [&](Screen& s) {
         for (int row = 1; row <= ScreenRows; ++row) s.Write(1, row, std::string(80, ' '), 0x07);
         s.Write(30, 12, "Press [ENTER]", 0x0F);
       },
       48, "\x1b[H\x1b[2J"},
      {"a repeat across rows",
       [&](Screen& s) { s.Cursor = {1, 1, true, false}; },
       [&](Screen& s) {
         for (int row = 3; row <= 20; ++row) s.Write(1, row, std::string(80, '\xB1'), 0x71);
       },
       // and five bytes back to where the hidden cursor waits
       25, "\x1b[1439b"},
      {"a tab stop away", [&](Screen& s) { s.Cursor = {kFieldStart + 1, kFieldRow, false, false}; },
       [&](Screen& s) { s.Cursor.Column = 25; }, 2, "\t\t"},
      {"a back tab", [&](Screen& s) { s.Cursor = {kFieldStart + 34, kFieldRow, false, false}; },
       [&](Screen& s) { s.Cursor.Column = 41; }, 3, "\x1b[Z"},
  };
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "screen", "linux",
                           "rxvt-unicode-256color", "vt100"}) {
    const TerminalCaps caps = CapsFor(term);
    for (const auto& c : cases) {
      WriterOptions options;
      options.RepeatWraps = true;
      FrameWriter writer(caps, ScreenColumns, options);
      TerminalEmulator emulator(caps.BackColorErase, caps.Get(Cap::acsc));
      Screen screen;
      FormRow(screen);
      c.Before(screen);
      emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
      // The keys before: the field's pen is the terminal's.
      ScreenCell& last = screen.Cells[(kFieldRow - 1) * ScreenColumns + kFieldStart + kFieldWidth - 2];
      const ScreenCell kept = last;
      last = {0xFA, kFieldAttr};
      emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
      last = kept;
      emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
      c.After(screen);
      const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
      emulator.Feed(bytes);
      const std::string where = std::string(term) + ": " + c.What;
      ExpectShows(emulator, screen, caps, where);
      if (std::string(term) != "xterm-256color") continue;
      EXPECT_LE(bytes.size(), c.MaxBytes) << where << ": " << ::testing::PrintToString(bytes);
      EXPECT_NE(bytes.find(c.Contains), std::string::npos) << where << ": " << ::testing::PrintToString(bytes);
    }
  }
}

}  // namespace

namespace {

// Repeats sent before the terminal turned out not to do them (screen under
// an xterm TERM answers only after the first frame) are drawn over at once;
// repeats it does do keep the screen.
TEST(FrameWriter, RepeatsTheTerminalDoesNotDoAreDrawnAgain) {
  using Repeats = WriterOptions::Repeats;
  const TerminalCaps caps = CapsFor("xterm-256color");
  const struct {
    char Glyph;
    Repeats Before, After;
    bool Redrawn;
  } cases[] = {
      {'=', Repeats::Ascii, Repeats::None, true},  {'\xB0', Repeats::Any, Repeats::Ascii, true},
      {'=', Repeats::Any, Repeats::Ascii, false},  {'\xB0', Repeats::Ascii, Repeats::None, false},
      {'=', Repeats::Ascii, Repeats::Any, false},
  };
  for (const auto& c : cases) {
    FrameWriter writer(caps, ScreenColumns, {true, c.Before});
    TerminalEmulator emulator;
    Screen screen;
    screen.Write(1, 3, std::string(60, c.Glyph), 0x07);
    screen.Cursor = {1, 1, true, false};
    emulator.Feed(writer.Frame(screen.Cells, screen.Cursor));
    writer.SetOptions({true, c.After});
    const std::string bytes = writer.Frame(screen.Cells, screen.Cursor);
    EXPECT_EQ(bytes.find(ExpandCap(caps.Get(Cap::clear))) != std::string::npos, c.Redrawn)
        << c.Glyph << " " << int(c.Before) << " to " << int(c.After);
    emulator.Feed(bytes);
    ExpectShows(emulator, screen, caps, "after");
  }
}

}  // namespace
