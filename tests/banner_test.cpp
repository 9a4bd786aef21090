// The backdrop, banner, main screen, about page and the bottom-row prompt.
#include <gtest/gtest.h>

#include <string>

#include "app/applicant.h"
#include "app/version.h"
#include "app/banner.h"
#include "console/console.h"
#include "support/screen_helpers.h"

namespace {

// Each test draws through the program's own routines onto an in-memory console, then reads single
// cells back as a character code and an attribute byte. The fixture starts a new headless console
// for each test, and the drawing code reaches it through the global console state. The banner's
// inside is checked by one shared helper, since it must look the same on the shaded backdrop and
// on a cleared screen. Tests that need input load a key script first, because the prompt reads its
// key before it returns.
constexpr uint8_t Shade = 176;
// Foreground 8 on background 0. Casting a shadow changes a cell's attribute and keeps its
// character, which is why the two banner tests expect different characters under the same
// attribute.
constexpr uint8_t ShadowAttr = 0x08;
constexpr uint8_t BannerTextAttr = 0x3F;  // white on cyan

class BannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(console_);
    // Set before anything is drawn, so each test starts with the same version text whatever ran
    // earlier.
    VersionText = JoinkitVersion;
  }
  HeadlessConsole console_;
};

// Last non-blank column of a row, 0 when the row is blank.
int LastInkColumn(int row) {
  const std::string text = RowText(row);
  const auto last = text.find_last_not_of(' ');
  // The string position counts from 0 and columns from 1, hence the added 1: " ab" has its last
  // ink at position 2, which is column 3. That leaves 0 free to mean a blank row.
  return last == std::string::npos ? 0 : static_cast<int>(last) + 1;
}

// The banner's inside, shared by every place it is drawn.
void ExpectBannerText() {
  // RowText takes the row first and then an inclusive column range, so 2 to 14 is 13 characters.
  // CharAt and AttrAt take the column first.
  EXPECT_EQ(RowText(2, 2, 14), "Joinkit v1.30");
  EXPECT_EQ(RowText(2, 15, 23), std::string(9, ' '));
  EXPECT_EQ(RowText(3, 2, 23), std::string(22, ' '));
  EXPECT_EQ(RowText(4, 2, 23), std::string(22, ' '));
  // The box's right side stands in column 78; the text ends well inside it.
  EXPECT_EQ(RowText(2, 64, 77), std::string(14, ' '));
  // Together with the blank range above, this pins the last inked column to exactly 63. Rows 3 and
  // 4 are pinned to 68 and 70 in the same way.
  EXPECT_NE(CharAt(63, 2), ' ');
  EXPECT_EQ(RowText(3, 69, 77), std::string(9, ' '));
  EXPECT_NE(CharAt(68, 3), ' ');
  EXPECT_EQ(RowText(4, 71, 77), std::string(7, ' '));
  EXPECT_NE(CharAt(70, 4), ' ');
  for (auto [row, end] : {std::pair{2, 63}, {3, 68}, {4, 70}})
    for (int column = 2; column <= end; ++column)
      ASSERT_EQ(AttrAt(column, row), BannerTextAttr) << "column " << column << " row " << row;
  // The corners ┌ ┐ └ ┘ of a single-line box that spans columns 1 to 78 and rows 1 to 5.
  EXPECT_EQ(CharAt(1, 1), 218);
  EXPECT_EQ(CharAt(78, 1), 191);
  EXPECT_EQ(CharAt(1, 5), 192);
  EXPECT_EQ(CharAt(78, 5), 217);
}

TEST_F(BannerTest, BackdropShadesRowsOneTo24AndLeavesRow25InTheEarlierAttribute) {
  // Any value other than the 0x07 used for the shading will do; it shows which attribute row 25
  // was cleared with.
  Console.CurrentAttr = 0x1E;
  DrawBackdrop();
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CharAt(column, row), Shade) << column << "," << row;
      ASSERT_EQ(AttrAt(column, row), 0x07) << column << "," << row;
    }
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  // Row 25 keeps 0x1E although the current attribute ends as 0x07, so the clearing has to come
  // before the switch to light grey.
  EXPECT_EQ(AttrAt(1, 25), 0x1E);
  EXPECT_EQ(AttrAt(80, 25), 0x1E);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
  EXPECT_EQ(Console.CurrentAttr, 0x07);
}

TEST_F(BannerTest, MainScreenShadowShowsTheShadeInDarkGrey) {
  DrawMainScreen();
  ExpectBannerText();
  // The shadow is the box moved one cell right and down, to columns 2 to 79 and rows 2 to 6. What
  // the box leaves uncovered is column 79 on rows 2 to 5 and all of row 6 from column 2.
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(CharAt(79, row), Shade) << "row " << row;
    EXPECT_EQ(AttrAt(79, row), ShadowAttr) << "row " << row;
  }
  for (int column = 2; column <= 79; ++column) {
    EXPECT_EQ(CharAt(column, 6), Shade) << "column " << column;
    EXPECT_EQ(AttrAt(column, 6), ShadowAttr) << "column " << column;
  }
  // The L stops short of these: the backdrop shows in light grey.
  for (auto [column, row] : {std::pair{79, 1}, {80, 2}, {1, 6}, {80, 6}, {2, 7}}) {
    EXPECT_EQ(CharAt(column, row), Shade) << column << "," << row;
    EXPECT_EQ(AttrAt(column, row), 0x07) << column << "," << row;
  }
  EXPECT_TRUE(CursorTypeHidden(Console.Cursor));
}

TEST_F(BannerTest, MainScreenHintLineIsYellowWithWhiteKeysInGreyBrackets) {
  DrawMainScreen();
  // The hint takes 57 columns and 23 blanks fill the row to 80, so the cursor is expected in
  // column 58.
  EXPECT_EQ(RowText(25), " Press [S] To Select File Areas, [ESC] To Save And Exit. " + std::string(23, ' '));
  struct Piece {
    int From, To;
    uint8_t Attr;
  };
  // The pieces follow each other without a gap from column 2 to 57. Column 1 holds only the
  // leading blank and its colour is not checked.
  const Piece pieces[] = {{2, 7, 0x0E},   {8, 8, 0x07},   {9, 9, 0x0F},   {10, 10, 0x07},
                          {11, 33, 0x0E}, {34, 34, 0x07}, {35, 37, 0x0F}, {38, 38, 0x07},
                          {39, 57, 0x0E}};
  for (const Piece& p : pieces)
    for (int column = p.From; column <= p.To; ++column)
      EXPECT_EQ(AttrAt(column, 25), p.Attr) << "column " << column;
  EXPECT_EQ(ConsoleWhereX(), 58);
  EXPECT_EQ(ConsoleWhereY(), 25);
  EXPECT_EQ(Console.CurrentAttr, 0x0E);
}

TEST_F(BannerTest, BannerOnAClearedScreenCastsABlankShadow) {
  // An attribute that neither the banner nor its shadow uses, so a cell outside both can be
  // recognised by it.
  Console.CurrentAttr = 0x0B;  // what the last question leaves
  ConsoleClear();
  DrawBanner();
  ExpectBannerText();
  for (int row = 2; row <= 5; ++row) {
    EXPECT_EQ(CharAt(79, row), ' ');
    EXPECT_EQ(AttrAt(79, row), ShadowAttr);
  }
  for (int column = 2; column <= 79; ++column) {
    EXPECT_EQ(CharAt(column, 6), ' ');
    EXPECT_EQ(AttrAt(column, 6), ShadowAttr);
  }
  // Column 80 lies just right of the shadow and must keep what the clear gave it.
  EXPECT_EQ(AttrAt(80, 3), 0x0B);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 6);
  EXPECT_EQ(Console.CurrentAttr, 0x07);
}

TEST_F(BannerTest, AboutPageScrollsItsFirstTwoLinesAway) {
  ShowAboutPage();
  // The first visible row is the logo's second row, with the maker's name
  // from column 26.
  const std::string logoRow2 = {' ', '\xDB', '\xDB', '\xDF', '\xDF', '\xDF', '\xDF', '\xDF', '\xDB',
                                '\xDB', '\xB1', ' ', '\xDB', '\xDB', '\xDF', '\xDF', '\xDF', '\xDF',
                                '\xDF', '\xDF', '\xDF', '\xB1'};
  EXPECT_EQ(RowText(1, 1, 22), logoRow2);
  EXPECT_EQ(RowText(1, 23, 25), "   ");
  EXPECT_EQ(RowText(1, 26, 46), "Quillfeather Software");
  // Rows 1..8 hold logo rows 2..8 and the caption; the logo keeps to columns 2..22.
  for (int row = 1; row <= 7; ++row) {
    EXPECT_EQ(CharAt(1, row), ' ');
    for (int column = 2; column <= 22; ++column) {
      // Held unsigned so that the block codes above 127 compare as positive numbers.
      const uint8_t c = CharAt(column, row);
      // The logo may use only the blank, the medium shade ▒, the full block █ and the half blocks
      // ▄ and ▀.
      EXPECT_TRUE(c == ' ' || c == 177 || c == 219 || c == 220 || c == 223) << column << "," << row;
    }
  }
  EXPECT_EQ(RowText(6, 26, 27), "\"S");
  EXPECT_EQ(RowText(10), " We would like to thank you for taking the time to view this information " +
                             std::string(7, ' '));
  EXPECT_EQ(LastInkColumn(15), 76);
  EXPECT_EQ(RowText(16, 1, 41), " application to the Regional Coordinator.");
  const char* regions[] = {"USA / Unlisted  ", "Europe          ", "Canada          ",
                           "Asia            "};
  for (int i = 0; i < 4; ++i) {
    // The four regions stand on rows 18 to 21, with names padded to 16 columns so that the dashes
    // line up in column 18.
    const int row = 18 + i;
    EXPECT_EQ(RowText(row, 2, 17), regions[i]);
    EXPECT_EQ(RowText(row, 18, 19), "- ");
    EXPECT_EQ(RowText(row, 37, 38), "- ");
    EXPECT_EQ(RowText(row, 39, 42), "517:");
    EXPECT_LE(LastInkColumn(row), 48);
  }
  // Joining the two rows lets each phrase be found on whichever of them it stands.
  const std::string note = RowText(23) + RowText(24);
  EXPECT_NE(note.find("magic name"), std::string::npos);
  EXPECT_NE(note.find("TAVIX"), std::string::npos);
  // Nothing wraps: every line stops before the last column.
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(CharAt(80, row), ' ') << "row " << row;
  EXPECT_EQ(RowText(25), std::string(80, ' '));
  // The scrolling brought this row in, and a scrolled-in row is blank in the current attribute,
  // here white on black.
  EXPECT_EQ(AttrAt(1, 25), 0x0F);
  EXPECT_EQ(AttrAt(2, 10), 0x0F);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 25);
}

TEST_F(BannerTest, WaitForEnterShowsItsPromptAndEndsOnAnyKey) {
  // A letter instead of Enter proves that the prompt ends on other keys too, despite its wording.
  console_.Load(KeyScript({"a"}));
  Console.CurrentAttr = 0x1E;
  size_t reads = 0;
  // The hook runs while the prompt waits for its key, so it sees the screen as the user would. The
  // count proves that the checks inside really ran.
  console_.OnKeyRead = [&](size_t) {
    ++reads;
    EXPECT_EQ(RowText(25, 1, 21), "Please Press [ENTER] ");
    // Only the foreground changes: 0x1E becomes 0x13, 0x18 and 0x1F in turn, with background 1
    // kept throughout.
    for (int column = 1; column <= 13; ++column) EXPECT_EQ(AttrAt(column, 25), 0x13);
    EXPECT_EQ(AttrAt(14, 25), 0x18);
    for (int column = 15; column <= 19; ++column) EXPECT_EQ(AttrAt(column, 25), 0x1F);
    EXPECT_EQ(AttrAt(20, 25), 0x18);
    EXPECT_EQ(Console.CurrentAttr, 0x1F);
  };
  WaitForEnter();
  EXPECT_EQ(reads, 1u);
  EXPECT_EQ(console_.KeysLeft(), 0u);
  EXPECT_EQ(Console.CurrentAttr, 0x1F);
}

TEST_F(BannerTest, AnExtendedKeyLeavesItsScanCodeForTheNextRead) {
  console_.Load(KeyScript({"F1", "x"}));
  WaitForEnter();
  // KeysRead counts keys, not reads. F1 arrives as 0 and then 59, so the count is 1 after the
  // first half and still 1 after the second.
  EXPECT_EQ(console_.KeysRead(), 1u);
  EXPECT_TRUE(ConsoleKeyWaiting());
  EXPECT_EQ(ConsoleReadKey(), 59);
  EXPECT_EQ(console_.KeysRead(), 1u);
  EXPECT_EQ(ConsoleReadKey(), 'x');
}

TEST_F(BannerTest, AClickAnywhereEndsTheWaitAndTheWheelDoesNot) {
  console_.Load(KeyScript({"WheelUp@1,25", "WheelDown@40,12", "Click@80,1", "x"}));
  WaitForEnter();
  EXPECT_EQ(console_.KeysRead(), 3u);
  EXPECT_FALSE(ConsoleMouseNext());
  EXPECT_EQ(ConsoleReadKey(KeyRead::TakesMouse), 'x') << "nothing of the click is left";
}

}  // namespace
