// The view of the 80x25 screen on a smaller terminal: which rows and columns
// it leaves out, that it holds still, and that its places map both ways.
#include "terminal/output/screen_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/headless.h"
#include "support/fresh_directory.h"
#include "terminal/output/frame_writer.h"

namespace {

constexpr uint8_t kBackdrop = 0x17;
constexpr uint8_t kBox = 0x1F;

// A form much like the program's: a header box, backdrop bands, a boxed
// form with its shadow in the two right columns, the help line.
struct Screen {
  ScreenCell Cells[ScreenCellCount];
  Screen() {
    for (int row = 1; row <= 24; ++row) Fill(row, 0xB0, kBackdrop);
    for (int row = 1; row <= 5; ++row) Box(row, "Joinkit header line");
    for (int row = 9; row <= 19; ++row) Box(row, "Field label :");
    Fill(25, ' ', 0x70);
    Write(25, 1, "Please Enter Your Full Name.", 0x70);
  }
  void Fill(int row, uint8_t ch, uint8_t attr) {
    for (int column = 1; column <= ScreenColumns; ++column) Cells[Index(row, column)] = {ch, attr};
  }
  // A row of the box: text from column 3, the frame to column 78, the
  // backdrop's shade after it as the shadow.
  void Box(int row, const std::string& text) {
    for (int column = 1; column <= 78; ++column) Cells[Index(row, column)] = {' ', kBox};
    Cells[Index(row, 1)] = Cells[Index(row, 78)] = {0xB3, kBox};
    Write(row, 3, text + " " + std::to_string(row), kBox);
  }
  void Write(int row, int column, const std::string& text, uint8_t attr) {
    for (char ch : text) Cells[Index(row, column++)] = {static_cast<uint8_t>(ch), attr};
  }
  static int Index(int row, int column) { return (row - 1) * ScreenColumns + column - 1; }
};

// What the eye cannot tell apart: blanks of one background.
bool LookAlike(ScreenCell a, ScreenCell b) {
  auto blank = [](ScreenCell c) { return c.Ch == ' ' || c.Ch == 0 || c.Ch == 0xFF; };
  if (blank(a) && blank(b)) return (a.Attr & 0x70) == (b.Attr & 0x70);
  return a.Ch == b.Ch && a.Attr == b.Attr;
}

ScreenCell CellOf(int row, int column) { return Console.Cells[(row - 1) * ScreenColumns + column - 1]; }

std::vector<int> RowsShown(const ScreenView& view) {
  std::vector<int> rows;
  for (int row = 1; row <= view.Rows(); ++row) rows.push_back(view.ScreenRow(row));
  return rows;
}

std::set<int> RowsLeftOut(const ScreenView& view) {
  std::set<int> out;
  for (int row = 1; row <= ScreenRows; ++row)
    if (!view.TerminalPlace({row, 1})) out.insert(row);
  return out;
}

std::set<int> ColumnsLeftOut(const ScreenView& view) {
  std::set<int> out;
  for (int column = 1; column <= ScreenColumns; ++column)
    if (!view.TerminalPlace({ScreenRows, column})) out.insert(column);
  return out;
}

TEST(ScreenView, TheWholeScreenOnATerminalOfItsSizeOrLarger) {
  const Screen screen;
  for (auto [rows, columns] : {std::pair{25, 80}, {60, 200}}) {
    ScreenView view;
    view.Layout(screen.Cells, {11, 30}, rows, columns);
    EXPECT_TRUE(view.Whole());
    for (int row = 1; row <= ScreenRows; ++row)
      for (int column = 1; column <= ScreenColumns; column += 7) {
        EXPECT_EQ(view.TerminalPlace({row, column}), (CellPlace{row, column}));
        EXPECT_EQ(view.ScreenPlace({row, column}), (CellPlace{row, column}));
      }
    EXPECT_FALSE(view.ScreenPlace({26, 1}));
    EXPECT_FALSE(view.ScreenPlace({1, 81}));
  }
}

// Rows 6-8 and 20-24 are backdrop; a band loses its last row while it is
// the longest (the later one of two as long), and rows with anything on
// them stay as long as the backdrop lasts.
TEST(ScreenView, RowsThatRepeatOneCellGoFirstTheLongestBandFirst) {
  const Screen screen;
  struct Case {
    int Rows;
    std::set<int> LeftOut;
  };
  for (const Case& c : std::vector<Case>{{24, {24}},
                                         {22, {22, 23, 24}},
                                         {21, {8, 22, 23, 24}},
                                         {20, {8, 21, 22, 23, 24}},
                                         {17, {6, 7, 8, 20, 21, 22, 23, 24}}}) {
    ScreenView view;
    view.Layout(screen.Cells, {11, 30}, c.Rows, 80);
    EXPECT_EQ(view.Rows(), c.Rows);
    EXPECT_EQ(RowsLeftOut(view), c.LeftOut) << c.Rows << " rows";
    const std::vector<int> shown = RowsShown(view);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << c.Rows << " rows";
    EXPECT_EQ(shown.back(), ScreenRows) << "the help line";
  }
}

// Past the backdrop the rows farthest from the cursor go, never the
// cursor's row nor the help line, whatever those carry.
TEST(ScreenView, ThenTheRowsFarthestFromTheCursor) {
  Screen screen;
  for (int row = 1; row <= 24; ++row) screen.Box(row, "Text");
  screen.Fill(3, ' ', 0x07);  // repeats: first to go, unless the cursor is on it
  screen.Fill(25, ' ', 0x07);
  struct Case {
    int CursorRow;
    int Rows;
    std::set<int> LeftOut;
  };
  for (const Case& c : std::vector<Case>{
           {3, 20, {20, 21, 22, 23, 24}},
           {12, 20, {1, 3, 22, 23, 24}},  // rows 2 and 22 as far: the later goes
           {24, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
           {12, 12, {1, 2, 3, 4, 5, 6, 18, 19, 20, 21, 22, 23, 24}}}) {
    ScreenView view;
    view.Layout(screen.Cells, {c.CursorRow, 5}, c.Rows, 80);
    EXPECT_EQ(RowsLeftOut(view), c.LeftOut) << "cursor on row " << c.CursorRow << ", " << c.Rows << " rows";
    EXPECT_TRUE(view.TerminalPlace({c.CursorRow, 5}));
  }
}

// Moving the bar or typing changes no repeating row: nothing moves. The
// view follows the cursor only once it gets near its edge, and a new
// repeating row (a pop-up over the backdrop) lays it out again.
TEST(ScreenView, HoldsStillWhileTheRepeatingRowsStayTheSame) {
  Screen screen;
  ScreenView view;
  view.Layout(screen.Cells, {9, 30}, 24, 80);
  const std::vector<int> first = RowsShown(view);
  for (int row = 9; row <= 19; ++row) {
    screen.Write(row, 25, "typed text", kBox);
    view.Layout(screen.Cells, {row, 30}, 24, 80);
    EXPECT_EQ(RowsShown(view), first) << "cursor on row " << row;
  }
  screen.Write(24, 20, "a pop-up's bottom edge", kBox);
  view.Layout(screen.Cells, {19, 30}, 24, 80);
  EXPECT_EQ(RowsLeftOut(view), (std::set<int>{23}));

  // Below the backdrop's reach: the rows around the cursor hold still
  // until it comes within two rows of the view's edge.
  for (int row = 1; row <= 24; ++row) screen.Box(row, "Text");
  view.Layout(screen.Cells, {12, 30}, 12, 80);
  const std::vector<int> around = RowsShown(view);
  for (int row : {13, 14, 15}) {
    view.Layout(screen.Cells, {row, 30}, 12, 80);
    EXPECT_EQ(RowsShown(view), around) << "cursor on row " << row;
  }
  view.Layout(screen.Cells, {16, 30}, 12, 80);
  EXPECT_NE(RowsShown(view), around);
  EXPECT_TRUE(view.TerminalPlace({16, 30}));
  EXPECT_TRUE(view.TerminalPlace({18, 30})) << "two rows below the cursor";
}

// The shadow's columns repeat down the box (the help line's blanks say
// nothing); after them the view pans along the cursor's row, keeping
// text on both sides of it.
TEST(ScreenView, ColumnsRepeatingDownTheRowsGoFirstThenTheViewPans) {
  Screen screen;
  ScreenView view;
  view.Layout(screen.Cells, {11, 30}, 25, 78);
  EXPECT_EQ(ColumnsLeftOut(view), (std::set<int>{79, 80}));

  view.Layout(screen.Cells, {11, 30}, 25, 64);
  EXPECT_EQ(view.Columns(), 64);
  std::set<int> out = ColumnsLeftOut(view);
  EXPECT_TRUE(out.count(79) && out.count(80));
  EXPECT_TRUE(view.TerminalPlace({11, 30}));

  // Typing along the row: the view stays until the cursor nears its edge,
  // then moves so that the cursor has room on both sides.
  int moves = 0;
  std::vector<int> before;
  for (int column = 30; column <= 77; ++column) {
    view.Layout(screen.Cells, {11, column}, 25, 64);
    const auto at = view.TerminalPlace({11, column});
    ASSERT_TRUE(at) << "column " << column;
    EXPECT_GE(at->Column, std::min(column, 6));
    std::vector<int> now;
    for (int c = 1; c <= view.Columns(); ++c) now.push_back(view.ScreenColumn(c));
    EXPECT_TRUE(std::is_sorted(now.begin(), now.end()));
    if (!before.empty() && now != before) ++moves;
    before = now;
  }
  EXPECT_LE(moves, 2) << "the view moved with every key";
  EXPECT_TRUE(view.TerminalPlace({11, 78})) << "the frame's edge near the cursor";

  // On 40 columns the view pans ahead of the typing: the cursor lands in
  // its first half, and the next pan is far off.
  moves = 0;
  before.clear();
  for (int column = 26; column <= 60; ++column) {
    view.Layout(screen.Cells, {11, column}, 25, 40);
    std::vector<int> now;
    for (int c = 1; c <= view.Columns(); ++c) now.push_back(view.ScreenColumn(c));
    if (!before.empty() && now != before) {
      ++moves;
      EXPECT_LE(view.TerminalPlace({11, column})->Column, 20) << "panned at column " << column;
    }
    before = now;
  }
  EXPECT_EQ(moves, 1);
  // Back to the start of the row, the view follows.
  view.Layout(screen.Cells, {11, 3}, 25, 40);
  EXPECT_EQ(view.ScreenColumn(1), 1);
}

// A terminal cell maps to the screen cell it shows and back, the cursor's
// with it; Compose puts each cell where its place says.
TEST(ScreenView, PlacesMapBothWaysAndComposeFollowsThem) {
  Screen screen;
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column)
      screen.Cells[Screen::Index(row, column)].Attr = static_cast<uint8_t>(row * 5 + column);
  screen.Fill(7, 0xB0, kBackdrop);
  for (int row = 1; row <= 24; ++row) screen.Cells[Screen::Index(row, 40)] = {0xB0, kBackdrop};
  ScreenView view;
  view.Layout(screen.Cells, {12, 60}, 20, 50);
  ASSERT_EQ(view.Rows(), 20);
  ASSERT_EQ(view.Columns(), 50);
  EXPECT_FALSE(view.TerminalPlace({7, 1})) << "the one repeating row";
  EXPECT_FALSE(view.TerminalPlace({12, 40})) << "the one repeating column";
  ScreenCell composed[ScreenCellCount];
  view.Compose(screen.Cells, composed);
  int shown = 0;
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column) {
      const auto at = view.TerminalPlace({row, column});
      if (!at) continue;
      ++shown;
      EXPECT_EQ(view.ScreenPlace(*at), (CellPlace{row, column}));
      EXPECT_EQ(composed[Screen::Index(at->Row, at->Column)].Attr, screen.Cells[Screen::Index(row, column)].Attr);
    }
  EXPECT_EQ(shown, 20 * 50);
  EXPECT_TRUE(view.TerminalPlace({12, 60}));
  EXPECT_FALSE(view.ScreenPlace({21, 1}));
  EXPECT_FALSE(view.ScreenPlace({1, 51}));
  EXPECT_EQ(composed[Screen::Index(21, 1)].Ch, ' ');
}

// Every screen of a whole run, as the user sees it before each key: at
// 80x24 the rows left out carry nothing but one repeated cell, and on
// smaller terminals the cursor's cell is shown with the rest of its row
// around it.
TEST(ScreenView, EveryScreenOfAWholeRunKeepsWhatItCarries) {
  KeyScript script;
  script.Keys({"Enter", "Enter"}).Type("Jane Smith").Keys({"Enter", "Down", "Enter"});
  script.Type("12 Elm Street, a long address that scrolls the field's view").Keys({"Enter", "Down"});
  script.Keys({"Down", "Down", "Enter", "Ctrl-P", "1", "4", "Enter"}).Type("01/02/1970").Keys({"Enter", "Down"});
  script.Keys({"Down", "Enter"});
  script.Keys({"Enter"}).Type("Harbor Lights").Keys({"Enter"});
  for (int i = 0; i < 9; ++i) script.Keys({"Down"});
  script.Keys({"Enter", "Down", "Down", "Enter"});
  script.Keys({"y", "n", "Y"}).Type("harbor").Keys({"Enter", "Esc"});
  script.Keys({"Enter"});

  struct Size {
    int Rows, Columns;
    ScreenView View;
  };
  std::vector<Size> sizes{{24, 80, {}}, {21, 80, {}}, {20, 64, {}}, {kViewMinRows, kViewMinColumns, {}}};
  int screens = 0;
  HeadlessConsole console;
  console.Load(script);
  console.OnKeyRead = [&](size_t key) {
    ++screens;
    const CursorView cursor = CursorViewOf(Console);
    for (Size& size : sizes) {
      size.View.Layout(Console.Cells, {cursor.Row, cursor.Column}, size.Rows, size.Columns);
      const std::string where = std::to_string(size.Columns) + "x" + std::to_string(size.Rows) + " before key " +
                                std::to_string(key);
      const auto at = size.View.TerminalPlace({cursor.Row, cursor.Column});
      ASSERT_TRUE(at) << where;
      // Columns near the cursor go only where they carry nothing on the rows shown.
      for (int column = std::max(cursor.Column - 4, 1); column <= std::min(cursor.Column + 4, 80); ++column) {
        if (size.View.TerminalPlace({cursor.Row, column})) continue;
        for (int row = 1; row < ScreenRows; ++row) {
          if (!size.View.TerminalPlace({row, 1})) continue;
          ASSERT_TRUE(LookAlike(CellOf(row, column), CellOf(cursor.Row, column)))
              << where << ": column " << column << " left out beside the cursor";
        }
      }
      if (size.Columns < ScreenColumns || size.Rows < 24) continue;
      for (int row = 1; row <= ScreenRows; ++row) {
        if (size.View.TerminalPlace({row, 1})) continue;
        for (int column = 2; column <= ScreenColumns; ++column)
          ASSERT_TRUE(LookAlike(CellOf(row, column), CellOf(row, 1))) << where << ": row " << row << " left out";
      }
    }
  };
  ScratchDirectory dir;
  std::string report;
  ASSERT_EQ(RunJoinkit(console, report), 0) << report;
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_GT(screens, 40);
}

}  // namespace
