// Frames and pop-ups: line styles, titles, the close box, shadows, the window
// left behind, and closing nested pop-ups.
#include <gtest/gtest.h>

#include <string>

#include "support/screen_helpers.h"
#include "toolkit/popup.h"
#include "toolkit/settings.h"

namespace {

// Opens pop-ups and draws frames over a patterned screen, then reads back cells, colours, the text
// window and the cursor. OpenPopup saves what it covers in a buffer that ClosePopup needs to put
// the screen back, so comparing ScreenBytes from before and after shows any cell drawn outside the
// saved area. DrawFrame is also tested alone, without a buffer. The screen, the Console state and
// ToolkitSettings are shared, so loops refill the pattern before each case.
constexpr uint8_t Cyan = 3;
// An attribute is the text colour plus 16 times the background: 14 on 1 gives 30.
constexpr uint8_t TitleAttr = 14 + 16 * 1;
constexpr uint8_t Shadow = 8;

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(backend);
    // On a blank screen a stray blank or a cell not restored would go unnoticed; the pattern makes
    // both show.
    FillScreenPattern();
  }
  HeadlessConsole backend;
  SaveBuffer buffer{};
};

TEST_F(PopupTest, PersonalInformationPopup) {
  const std::string before = ScreenBytes();
  // Built before the pop-up opens, because cells not put below are expected to stay as they are
  // now.
  ExpectedScreen expected;
  // The whole rectangle is expected blank first; the frame is then put over it, so the order
  // matters.
  for (int row = 9; row <= 19; ++row)
    for (int column = 2; column <= 78; ++column) expected.Put(column, row, ' ', Cyan);
  expected.Put(2, 9, 213, Cyan);
  expected.Put(3, 9, 205, Cyan);
  expected.Put(4, 9, 181, Cyan);
  // The title and its two blanks take 22 cells, columns 5 to 26, which puts the closing bracket at
  // 27.
  expected.PutText(5, 9, " Personal Information ", TitleAttr);
  expected.Put(27, 9, 198, Cyan);
  for (int column = 28; column <= 77; ++column) expected.Put(column, 9, 205, Cyan);
  expected.Put(78, 9, 184, Cyan);
  for (int row = 10; row <= 18; ++row) {
    expected.Put(2, row, 179, Cyan);
    expected.Put(78, row, 179, Cyan);
  }
  expected.Put(2, 19, 212, Cyan);
  for (int column = 3; column <= 77; ++column) expected.Put(column, 19, 205, Cyan);
  expected.Put(78, 19, 190, Cyan);
  // The shadow is the frame moved one cell right and down: column 79 from row 10, row 20 from
  // column 3.
  for (int row = 10; row <= 19; ++row) expected.Shade(79, row);
  for (int column = 3; column <= 79; ++column) expected.Shade(column, 20);

  OpenPopup(buffer, 2, 9, 78, 19, 3, 0, 8, "Personal Information", true);

  EXPECT_EQ(expected.Difference(), "");
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{3, 10, 77, 18}));
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(Console.CurrentAttr, Cyan);
  // The 80 by 25 screen at two bytes a cell fills bytes 0 to 3999. The four bytes after it hold
  // the saved rectangle, whose right and bottom include the shadow: 78 + 1 and 19 + 1.
  EXPECT_EQ(buffer[4000], 2);
  EXPECT_EQ(buffer[4001], 9);
  EXPECT_EQ(buffer[4002], 79);
  EXPECT_EQ(buffer[4003], 20);

  ClosePopup(buffer);
  EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
}

TEST_F(PopupTest, NestedPopupsCloseInReverseOrder) {
  const std::string original = ScreenBytes();
  // Each open pop-up needs its own buffer; sharing one would lose the screen under the outer
  // pop-up when the inner one opens.
  SaveBuffer outer{}, inner{};
  OpenPopup(outer, 5, 5, 50, 15, 3, 0, 8, "Outer", true);
  ConsoleWrite("inside the outer pop-up");
  // Taken after the text is written, so closing the inner pop-up must bring back the outer one's
  // contents too.
  const std::string withOuter = ScreenBytes();

  // Overlaps the outer frame, its shadow and the screen beyond it.
  OpenPopup(inner, 40, 12, 70, 20, 14, 4, 2, "Inner", true);
  ConsoleWrite("inner text");
  ClosePopup(inner);
  EXPECT_EQ(ScreenDifference(withOuter, ScreenBytes()), "");

  ClosePopup(outer);
  EXPECT_EQ(ScreenDifference(original, ScreenBytes()), "");
}

TEST_F(PopupTest, StylesChooseTheirCharactersAndWindow) {
  // Styles 1 to 8 have their own characters; anything else draws blanks. Zero and below keep the
  // whole frame as the window, while numbers above 8 get the inside like the drawn styles.
  const struct {
    int style;
    uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
    bool insideWindow;
  } cases[] = {
      {1, 218, 191, 192, 217, 196, 179, true}, {2, 201, 187, 200, 188, 205, 186, true},
      {3, 176, 176, 176, 176, 176, 176, true}, {4, 177, 177, 177, 177, 177, 177, true},
      {5, 178, 178, 178, 178, 178, 178, true}, {6, 219, 219, 219, 219, 219, 219, true},
      {7, 214, 183, 211, 189, 196, 186, true}, {8, 213, 184, 212, 190, 205, 179, true},
      {0, 32, 32, 32, 32, 32, 32, false},      {9, 32, 32, 32, 32, 32, 32, true},
      {-1, 32, 32, 32, 32, 32, 32, false},     {1000, 32, 32, 32, 32, 32, 32, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    FillScreenPattern();
    DrawFrame(c.style, 10, 4, 30, 9, "", 5, 1, false);
    const uint8_t attr = 5 + 16;
    // The four corners, then cells at or near the ends of the edges, where a line that is one cell
    // short would show.
    const struct {
      int column, row;
      uint8_t ch;
    } cells[] = {{10, 4, c.topLeft}, {30, 4, c.topRight}, {10, 9, c.bottomLeft}, {30, 9, c.bottomRight},
                 {11, 4, c.horizontal}, {29, 4, c.horizontal}, {20, 9, c.horizontal},
                 {10, 5, c.vertical}, {30, 8, c.vertical}};
    for (const auto& cell : cells) {
      EXPECT_EQ(CharAt(cell.column, cell.row), cell.ch) << cell.column << "," << cell.row;
      EXPECT_EQ(AttrAt(cell.column, cell.row), attr) << cell.column << "," << cell.row;
    }
    // The inside is the frame less one cell on each side: 10,4 to 30,9 becomes 11,5 to 29,8.
    EXPECT_EQ(ConsoleGetWindow(), c.insideWindow ? (WindowRect{11, 5, 29, 8}) : (WindowRect{10, 4, 30, 9}));
    EXPECT_EQ(ConsoleWhereX(), 1);
    EXPECT_EQ(ConsoleWhereY(), 1);
    EXPECT_EQ(Console.CurrentAttr, attr);
  }
}

TEST_F(PopupTest, DrawFrameAloneClearsNothingAndCastsNoShadowWithoutOne) {
  // The cells inside the frame are not put here, so they must keep the pattern: clearing is left
  // to OpenPopup.
  ExpectedScreen expected;
  for (int column = 11; column <= 19; ++column) {
    expected.Put(column, 3, 196, Cyan);
    expected.Put(column, 6, 196, Cyan);
  }
  for (int row = 4; row <= 5; ++row) {
    expected.Put(10, row, 179, Cyan);
    expected.Put(20, row, 179, Cyan);
  }
  expected.Put(10, 3, 218, Cyan);
  expected.Put(20, 3, 191, Cyan);
  expected.Put(10, 6, 192, Cyan);
  expected.Put(20, 6, 217, Cyan);
  DrawFrame(1, 10, 3, 20, 6, "", 3, 0, false);
  EXPECT_EQ(expected.Difference(), "");
}

TEST_F(PopupTest, StyleZeroKeepsItsTitleAndTheWholeFrameAsWindow) {
  OpenPopup(buffer, 10, 4, 40, 8, 7, 1, 0, "Note", true);
  // Only the edge characters turn blank in style 0; the title keeps its brackets. Two blanks, the
  // ten cells of the group less its two leading blanks, and 21 more blanks fill columns 10 to 40.
  EXPECT_EQ(RowText(4, 10, 40), "  \xB5 Note \xC6" + std::string(21, ' '));
  EXPECT_EQ(AttrAt(10, 4), 7 + 16);
  EXPECT_EQ(AttrAt(14, 4), TitleAttr);
  EXPECT_EQ(AttrAt(11, 9), Shadow);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{10, 4, 40, 8}));
}

TEST_F(PopupTest, TitleLayout) {
  const struct {
    const char* name;
    bool closeBox;
    std::string title;
    std::string topRow;  // columns 1..20 of a frame from column 1 to 20
  } cases[] = {
      {"empty title, unbroken edge", false, "", "\xD5" + std::string(18, '\xCD') + "\xB8"},
      {"close box needs a title", true, "", "\xD5" + std::string(18, '\xCD') + "\xB8"},
      {"longest title", false, "123456789012", "\xD5\xCD\xB5 123456789012 \xC6\xCD\xB8"},
      {"short title", false, "Ab", "\xD5\xCD\xB5 Ab \xC6" + std::string(11, '\xCD') + "\xB8"},
      {"close box", true, "Ab", "\xD5\xCD\xB5\xFE\xC6 \xB5 Ab \xC6" + std::string(7, '\xCD') + "\xB8"},
      {"longest title with close box", true, "12345678",
       "\xD5\xCD\xB5\xFE\xC6 \xB5 12345678 \xC6\xCD\xB8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillScreenPattern();
    // Set for each case, because the setting outlives the pop-up and would carry over into the
    // next one.
    ToolkitSettings.ShowCloseBox = c.closeBox;
    OpenPopup(buffer, 1, 2, 20, 6, 3, 0, 8, c.title, false);
    EXPECT_EQ(RowText(2, 1, 20), c.topRow);
    // The column of the title's opening bracket. The close box and the blank after it take columns
    // 3 to 6 and push the title from 3 to 7.
    const int groupStart = c.closeBox ? 7 : 3;
    for (int column = 1; column <= 20; ++column) {
      // The title colour covers the blank on either side but not the brackets: "Ab" without a
      // close box colours columns 4 to 7.
      const bool inTitle = !c.title.empty() && column > groupStart &&
                           column <= groupStart + 2 + static_cast<int>(c.title.size());
      const bool closeBoxMark = c.closeBox && !c.title.empty() && column == 4;
      const uint8_t attr = inTitle ? TitleAttr : closeBoxMark ? 15 : Cyan;
      EXPECT_EQ(AttrAt(column, 2), attr) << "column " << column;
    }
  }
}

TEST_F(PopupTest, ShadowReachesTheLastRowWithoutScrolling) {
  const std::string before = ScreenBytes();
  // With the bottom at row 24 the shadow falls on row 25, the last one, where writing the final
  // cells could scroll the screen.
  OpenPopup(buffer, 10, 20, 30, 24, 3, 0, 8, "", true);
  // A row takes 160 bytes, so this compares rows 1 to 19, above the pop-up; a scroll would have
  // shifted them.
  EXPECT_EQ(ScreenDifference(before.substr(0, 19 * 160), ScreenBytes().substr(0, 19 * 160)), "");
  for (int column = 11; column <= 31; ++column) EXPECT_EQ(AttrAt(column, 25), Shadow) << column;
  EXPECT_NE(AttrAt(10, 25), Shadow);
  // The shadow changes the colour and keeps the character. Row 25, column 11 is cell 24 * 80 + 10
  // = 1930, at byte 3860.
  EXPECT_EQ(CharAt(11, 25), static_cast<uint8_t>(before[(24 * 80 + 10) * 2]));
  ClosePopup(buffer);
  EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
}

// Frames narrower than an empty title's run of line characters.
TEST_F(PopupTest, NarrowFramesStayInsideWhatTheySaved) {
  // The first frame has a single cell inside; the style 0 ones, two cells wide and then just one
  // cell, have no inside but still give a window, as that style uses the whole frame.
  const struct {
    int left, top, right, bottom, style;
    std::string topRow;
    WindowRect window;
  } cases[] = {
      {10, 5, 12, 7, 8, "\xD5\xCD\xB8", {11, 6, 11, 6}},
      {10, 5, 11, 7, 0, "  ", {10, 5, 11, 7}},
      {10, 5, 10, 5, 0, " ", {10, 5, 10, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + "," + std::to_string(c.right) +
                 "," + std::to_string(c.bottom));
    FillScreenPattern();
    const std::string before = ScreenBytes();
    OpenPopup(buffer, c.left, c.top, c.right, c.bottom, 3, 0, c.style, "", true);
    EXPECT_EQ(RowText(c.top, c.left, c.right), c.topRow);
    EXPECT_EQ(ConsoleGetWindow(), c.window);
    EXPECT_EQ(AttrAt(c.right + 1, c.bottom), Shadow);
    EXPECT_EQ(AttrAt(c.right + 1, c.bottom + 1), Shadow);
    // Closing must restore the shadow as well, which lies outside the frame's own corners.
    ClosePopup(buffer);
    EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
  }
}

// Frames reaching past the screen's edges, and titles longer than their
// frame: only the saved rectangle is drawn, so closing gives back the screen.
TEST_F(PopupTest, OffScreenCellsAndLongTitlesStayInsideWhatWasSaved) {
  const std::string forty = "A title of forty characters, far too lon";
  // A title needs eight cells of the top row beside its text, so the seven-column frame has no
  // room for any. The frames with right at 85 go past column 80, where there is nothing to save or
  // draw.
  const struct {
    const char* name;
    int left, top, right, bottom;
    std::string title;
    bool closeBox, shadow;
  } cases[] = {
      {"right edge past the screen", 60, 5, 85, 10, "Off", false, true},
      {"title running off the screen", 70, 5, 85, 10, "abcdefgh", false, true},
      {"frame on the last row, past the last column", 60, 20, 85, 25, "", false, false},
      {"long title", 10, 5, 40, 10, forty, false, true},
      {"long title with close box", 10, 5, 40, 10, forty, true, true},
      {"no room for a title", 10, 5, 16, 10, forty, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillScreenPattern();
    ToolkitSettings.ShowCloseBox = c.closeBox;
    const std::string before = ScreenBytes();
    OpenPopup(buffer, c.left, c.top, c.right, c.bottom, 3, 0, 8, c.title, c.shadow);
    // The corner can be read back only when it is on the screen. Finding it and the line before it
    // intact shows that a long title did not run over them.
    if (c.right <= ScreenColumns) {
      EXPECT_EQ(CharAt(c.right, c.top), 184) << "the top-right corner";
      EXPECT_EQ(CharAt(c.right - 1, c.top), 205);
    }
    ClosePopup(buffer);
    EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
  }
}

TEST_F(PopupTest, LongTitleIsCutToWhatTheFrameHolds) {
  OpenPopup(buffer, 10, 5, 40, 10, 3, 0, 8, "A title of forty characters, far too lon", true);
  // The frame is 31 columns wide and eight go to corners, lines, brackets and blanks, which leaves
  // 23 characters of the title. The close box takes four more, so the second pop-up shows 19.
  EXPECT_EQ(RowText(5, 10, 41), "\xD5\xCD\xB5 A title of forty charac \xC6\xCD\xB8" + std::string(1, CharAt(41, 5)));
  EXPECT_EQ(AttrAt(37, 5), TitleAttr);
  EXPECT_EQ(AttrAt(38, 5), Cyan);
  ToolkitSettings.ShowCloseBox = true;
  OpenPopup(buffer, 10, 5, 40, 10, 3, 0, 8, "A title of forty characters, far too lon", true);
  EXPECT_EQ(RowText(5, 10, 40), "\xD5\xCD\xB5\xFE\xC6 \xB5 A title of forty ch \xC6\xCD\xB8");
}

TEST_F(PopupTest, EmptyInsideLeavesTheWholeScreenAsWindow) {
  // Two columns leave none between the edges, and two rows in the next frame leave none either.
  // With no inside to use, the window is the whole screen.
  DrawFrame(8, 10, 5, 11, 9, "", 3, 0, false);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{1, 1, 80, 25}));
  DrawFrame(8, 10, 5, 20, 6, "", 3, 0, false);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{1, 1, 80, 25}));
}

TEST_F(PopupTest, InvertedRectangleDoesNotClearTheWindowInForce) {
  // Column 45, row 15 lies in this window and also between the swapped edges 50 and 40. If the
  // pop-up cleared whatever window was in force, that cell would turn blank.
  ConsoleWindow(30, 10, 60, 20);
  const uint8_t inside = CharAt(45, 15);
  OpenPopup(buffer, 50, 12, 40, 18, 3, 0, 0, "", false);
  EXPECT_EQ(CharAt(45, 15), inside);
}

}  // namespace
