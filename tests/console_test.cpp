// The console's output rules: window, goto, wrap, scroll and control codes.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/headless.h"
#include "console/key_names.h"
#include "console/run_error.h"
#include "support/screen_helpers.h"

namespace {

// The tests drive the console functions directly and read the resulting cells, cursor and
// attribute from the shared console state. Most of them set a small window first, because cursor
// positions, wrapping, scrolling and clearing all work relative to it. The headless backend
// supplies scripted keys and a virtual clock, and it counts bells and screen updates, so input and
// timing can be checked without a terminal. The fixture starts the console on a new backend before
// each test.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { ConsoleStart(backend); }
  HeadlessConsole backend;
};

TEST_F(ConsoleTest, StartsWithBlankScreenInLightGreyAndFullWindow) {
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{1, 1, 80, 25}));
  EXPECT_EQ(Console.CurrentAttr, 7);
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

// Corners are inclusive screen coordinates that count from 1; accepted tells whether the window
// should change.
struct WindowCase {
  int x1, y1, x2, y2;
  bool accepted;
};

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  // A single cell is the smallest window allowed. The last two rows have a right or bottom edge
  // one less than the left or top one.
  const WindowCase cases[] = {
      {1, 1, 80, 25, true}, {5, 5, 5, 5, true},   {0, 1, 80, 25, false}, {1, 0, 80, 25, false},
      {1, 1, 81, 25, false}, {1, 1, 80, 26, false}, {10, 5, 9, 6, false},  {10, 6, 12, 5, false},
  };
  for (const auto& c : cases) {
    // A known window with the cursor at 2,2 comes first. An accepted window homes the cursor to 1,
    // while a refused one leaves both as they were.
    ConsoleWindow(3, 3, 40, 20);
    ConsoleGoto(2, 2);
    ConsoleWindow(c.x1, c.y1, c.x2, c.y2);
    const WindowRect expected = c.accepted ? WindowRect{c.x1, c.y1, c.x2, c.y2} : WindowRect{3, 3, 40, 20};
    EXPECT_EQ(ConsoleGetWindow(), expected) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
    EXPECT_EQ(ConsoleWhereX(), c.accepted ? 1 : 2);
  }
}

TEST_F(ConsoleTest, GotoOutsideTheWindowIsIgnored) {
  ConsoleWindow(11, 6, 20, 10);  // 10 x 5
  const struct {
    int x, y;
    // Positions are relative to the window, so column 11 is refused here although the screen has
    // 80.
    bool accepted;
  } cases[] = {{1, 1, true}, {10, 5, true}, {0, 1, false}, {11, 1, false}, {1, 6, false}, {3, 0, false}};
  for (const auto& c : cases) {
    ConsoleGoto(4, 4);
    ConsoleGoto(c.x, c.y);
    EXPECT_EQ(ConsoleWhereX(), c.accepted ? c.x : 4) << c.x << "," << c.y;
    EXPECT_EQ(ConsoleWhereY(), c.accepted ? c.y : 4) << c.x << "," << c.y;
  }
}

TEST_F(ConsoleTest, WritingWrapsAtTheWindowsRightEdge) {
  ConsoleWindow(11, 6, 15, 10);
  ConsoleGoto(4, 1);
  // Starting in column 4 of 5, the letters ab fill the row and cd continues at the left edge of
  // the window, not of the screen.
  ConsoleWrite("abcd");
  EXPECT_EQ(RowText(6, 11, 15), "   ab");
  EXPECT_EQ(RowText(7, 11, 15), "cd   ");
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 2);
}

TEST_F(ConsoleTest, TheBottomRightCellScrollsTheWindowWithABlankRowInCurrentAttr) {
  ConsoleWindow(11, 6, 15, 8);
  // 14 characters leave just the last of the 15 cells free. The next character fills it and
  // scrolls at once, without waiting for another one.
  ConsoleWrite("11111222223333");
  Console.CurrentAttr = 0x1E;
  ConsoleWrite("3");
  EXPECT_EQ(RowText(6, 11, 15), "22222");
  EXPECT_EQ(RowText(7, 11, 15), "33333");
  EXPECT_EQ(RowText(8, 11, 15), "     ");
  EXPECT_EQ(AttrAt(11, 8), 0x1E);
  EXPECT_EQ(AttrAt(10, 8), 7);  // outside the window: untouched
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 3);
}

TEST_F(ConsoleTest, ControlCodesMoveTheCursorWithoutStoringAnything) {
  ConsoleWindow(11, 6, 20, 8);
  // Backspace moves left without erasing; the b disappears only because X is written over it.
  ConsoleWrite("ab\bX");
  EXPECT_EQ(RowText(6, 11, 13), "aX ");
  ConsoleGoto(1, 2);
  ConsoleWrite("\b\by");  // BS at the left edge stays
  EXPECT_EQ(RowText(7, 11, 12), "y ");
  ConsoleWrite("zz\rQ");
  EXPECT_EQ(RowText(7, 11, 13), "Qzz");
  // A line feed keeps the column, so the cursor stays in column 2 as it moves down to row 3.
  ConsoleWrite("\n");
  EXPECT_EQ(ConsoleWhereX(), 2);
  EXPECT_EQ(ConsoleWhereY(), 3);
  ConsoleWrite("\n");  // LF on the bottom row scrolls
  EXPECT_EQ(RowText(6, 11, 13), "Qzz");
  ConsoleWrite('\a');
  EXPECT_EQ(backend.Bells(), 1);
  EXPECT_EQ(ConsoleWhereX(), 2);
}

TEST_F(ConsoleTest, ClearAndClearEolUseCurrentAttrInsideTheWindow) {
  ConsoleWindow(2, 2, 5, 3);
  Console.CurrentAttr = 0x4F;
  ConsoleClear();
  EXPECT_EQ(AttrAt(2, 2), 0x4F);
  EXPECT_EQ(AttrAt(5, 3), 0x4F);
  // Column 6 is just outside the window and keeps the start attribute.
  EXPECT_EQ(AttrAt(6, 3), 7);
  ConsoleWrite("ab");
  Console.CurrentAttr = 0x07;
  // Column 2 of the window is screen column 3, so the letter a before it keeps its character and
  // its old attribute.
  ConsoleGoto(2, 1);
  ConsoleClearEol();
  EXPECT_EQ(RowText(2, 2, 6), "a    ");
  EXPECT_EQ(AttrAt(2, 2), 0x4F);
  EXPECT_EQ(AttrAt(3, 2), 0x07);
  EXPECT_EQ(ConsoleWhereX(), 2);
}

TEST_F(ConsoleTest, ForegroundAndBackgroundRules) {
  // The low four bits hold the foreground, the next three the background and the top bit blink.
  // Foreground 31 is 16 + 15, which turns 0x1E into 0x9F.
  Console.CurrentAttr = 0x00;
  ConsoleSetBackground(1);
  ConsoleSetForeground(14);
  EXPECT_EQ(Console.CurrentAttr, 0x1E);
  ConsoleSetForeground(31);  // blink on, colour 15
  EXPECT_EQ(Console.CurrentAttr, 0x9F);
  ConsoleSetBackground(12);  // mod 8, blink kept
  EXPECT_EQ(Console.CurrentAttr, 0xCF);
  ConsoleSetForeground(3);  // blink off again
  EXPECT_EQ(Console.CurrentAttr, 0x43);
}

TEST_F(ConsoleTest, ExtendedKeysArriveAsZeroThenTheirScanCode) {
  backend.Load(KeyScript({"a", "Ctrl-Right", "Enter"}));
  EXPECT_EQ(ConsoleReadKey(), 'a');
  EXPECT_EQ(ConsoleReadKey(), 0);
  // Between the two halves of an extended key the scan code counts as waiting input. A caller that
  // read 0 must read once more, or it would take the code for a key of its own.
  EXPECT_TRUE(ConsoleKeyWaiting());
  EXPECT_EQ(ConsoleReadKey(), Scan::CtrlRight);
  EXPECT_EQ(ConsoleReadKey(), 13);
  EXPECT_FALSE(ConsoleKeyWaiting());
  // An empty script throws instead of waiting, so a test with too few keys fails and does not
  // hang.
  EXPECT_THROW(ConsoleReadKey(), KeyScriptExhausted);
}

TEST_F(ConsoleTest, BreakWritesCaretCAtTheNextReadAndStopsWith255) {
  backend.Load(KeyScript({"Ctrl-C"}));
  ConsoleWrite("ab");
  try {
    ConsoleReadKey();
    // A read that returned normally would skip the checks in the catch block, so it has to fail
    // here.
    FAIL() << "the break did not stop the program";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Status, 255);
    EXPECT_EQ(stop.Report, "");
  }
  EXPECT_EQ(RowText(1, 1, 4), "ab^C");
  // The cursor has moved to the next line, so later output does not run on after ^C.
  EXPECT_EQ(ConsoleWhereY(), 2);
}

TEST_F(ConsoleTest, PausesAdvanceTheVirtualClockAndFlushFirst) {
  const int before = backend.Shows();
  ConsolePause(100);
  ConsolePause(250);
  ASSERT_EQ(backend.Pauses().size(), 2u);
  // The second pause starts at 100 ms, where the first one ended, and the clock then stands at 100
  // + 250 = 350. No real time passes.
  EXPECT_EQ(backend.Pauses()[1].AtMs, 100);
  EXPECT_EQ(backend.NowMs(), 350);
  EXPECT_EQ(backend.Shows(), before + 2);
}

// What the backend is told changed at each Show, written through the
// console or straight into the cells as the toolkit does.
TEST(ConsoleChangedRows, ShowTellsTheRowsThatDifferFromTheLastShow) {
  struct RowsBackend : HeadlessConsole {
    std::vector<RowSet> Seen;
    void Show(const ConsoleRecord& console) override { Seen.push_back(console.ChangedRows); }
  } backend;
  ConsoleStart(backend);
  ConsoleFlush();
  ConsoleGoto(1, 10);
  ConsoleWrite("x");
  CellAt(80, 3) = {'#', 0x1F};
  ConsoleFlush();
  ConsoleFlush();
  CellAt(80, 3) = {'#', 0x1E};  // the colour alone
  CellAt(1, 25) = {' ', 7};     // as it was: no change
  ConsoleFlush();
  ConsoleGoto(1, 1);
  ConsoleClear();  // the whole screen again, but the cells hold what they held
  CellAt(1, 1) = {'x', 7};
  ConsolePause(1);
  ConsoleStop();
  const std::vector<RowSet> expected = {kAllRows, RowSet{1} << 9 | RowSet{1} << 2, 0, RowSet{1} << 2,
                                        RowSet{1} << 0 | RowSet{1} << 2 | RowSet{1} << 9};
  EXPECT_EQ(backend.Seen, expected);
}

TEST(KeyNames, UnknownNamesAreRejected) {
  EXPECT_FALSE(KeyFromName("Ctrl-Q"));
  // The # form gives a character code and the @ form a scan code. 300 does not fit in a byte.
  EXPECT_FALSE(KeyFromName("#300"));
  EXPECT_EQ(KeyFromName("#129")->Code, 129);
  EXPECT_EQ(KeyFromName("@89")->What, KeyEvent::Kind::Extended);
  HeadlessConsole h;
  // A misspelt key name throws at once, so a script cannot silently lose a key.
  EXPECT_THROW(h.Load(KeyScript({"Nope"})), std::invalid_argument);
}

}  // namespace
