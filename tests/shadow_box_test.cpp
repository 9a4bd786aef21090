// The shadowed box: two edge colours, the shadow, and the centred caption row.
#include <gtest/gtest.h>

#include <string>

#include "support/screen_helpers.h"
#include "toolkit/shadow_box.h"

namespace {

// The screen is filled with a pattern first, so that a cell drawn outside the box differs from
// what is expected.
class ShadowBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(backend);
    FillScreenPattern();
  }
  HeadlessConsole backend;
};

// The box's own cells and its shadow, rows top to lastRow.
void ExpectBox(ExpectedScreen& expected, int left, int top, int right, int lastRow, int background,
               int topLeftColor, int bottomRightColor) {
  const auto dark = static_cast<uint8_t>(topLeftColor + 16 * background);
  const auto light = static_cast<uint8_t>(bottomRightColor + 16 * background);
  expected.Put(left, top, 218, dark);
  for (int column = left + 1; column < right; ++column) expected.Put(column, top, 196, dark);
  expected.Put(right, top, 191, light);
  for (int row = top + 1; row < lastRow; ++row) {
    expected.Put(left, row, 179, dark);
    for (int column = left + 1; column < right; ++column) expected.Put(column, row, ' ', dark);
    expected.Put(right, row, 179, light);
  }
  expected.Put(left, lastRow, 192, dark);
  for (int column = left + 1; column < right; ++column) expected.Put(column, lastRow, 196, light);
  expected.Put(right, lastRow, 217, light);
  for (int row = top + 1; row <= lastRow; ++row) expected.Shade(right + 1, row);
}

// The shadow row is shifted one column to the right of the box: 2 to 79 for a box from 1 to 78. It
// is kept apart from ExpectBox because a caption row may lie between the box and its shadow.
void ExpectShadowRow(ExpectedScreen& expected, int left, int right, int row) {
  for (int column = left + 1; column <= right + 1; ++column) expected.Shade(column, row);
}

TEST_F(ShadowBoxTest, Banner) {
  ExpectedScreen expected;
  ExpectBox(expected, 1, 1, 78, 5, 3, 0, 11);
  ExpectShadowRow(expected, 1, 78, 6);

  DrawShadowBox(1, 1, 78, 5, 1, 3, 0, 11, "");

  EXPECT_EQ(expected.Difference(), "");
  EXPECT_EQ(RowText(1, 1, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(AttrAt(78, 3), 11 + 16 * 3);
  EXPECT_EQ(Console.CurrentAttr, 7 + 16 * 3);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{1, 1, 80, 25}));
  // The cursor is left just after the bottom right corner, the last cell written.
  EXPECT_EQ(ConsoleWhereX(), 79);
  EXPECT_EQ(ConsoleWhereY(), 5);
}

// The spare width w is split around the caption. With w = 68 there are 34 blanks on the left, so
// the text starts in column 35. With w = 67 there are 32 on the left and 35 on the right, so it
// starts in column 33.
TEST_F(ShadowBoxTest, CaptionRowIsCentredOnBlanks) {
  const struct {
    std::string caption;
    int firstColumn;
  } cases[] = {
      {"0123456789", 35},   // w = 68
      {"0123456789A", 33},  // w = 67: one column left of the middle
      {"", 40},
      {std::string(78, 'c'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE('"' + c.caption + '"');
    FillScreenPattern();
    ExpectedScreen expected;
    ExpectBox(expected, 1, 4, 78, 7, 1, 2, 14);
    for (int column = 1; column <= 78; ++column) expected.Put(column, 8, ' ', 2 + 16 * 1);
    expected.PutText(c.firstColumn, 8, c.caption, 8 + 16 * 1);
    expected.Shade(79, 8);
    ExpectShadowRow(expected, 1, 78, 9);

    DrawShadowBox(1, 4, 78, 8, 2, 1, 2, 14, c.caption);

    EXPECT_EQ(expected.Difference(), "");
    EXPECT_EQ(ConsoleWhereX(), c.firstColumn + static_cast<int>(c.caption.size()));
    EXPECT_EQ(ConsoleWhereY(), 8);
    EXPECT_EQ(Console.CurrentAttr, 7 + 16 * 1);
  }
}

// Kinds 2 and 3 give the last row to the caption, so the box closes on row 13. With 0, 1 and -4 it
// closes on row 14 and the caption isn't drawn.
TEST_F(ShadowBoxTest, KindDecidesWhetherTheLastRowIsACaption) {
  const struct {
    int kind;
    int lastBoxRow;
  } cases[] = {{1, 14}, {2, 13}, {3, 13}, {0, 14}, {-4, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    FillScreenPattern();
    ExpectedScreen expected;
    ExpectBox(expected, 20, 10, 30, c.lastBoxRow, 4, 15, 0);
    if (c.lastBoxRow == 13) {
      // The whole row is laid down in the box's first colour, then the three letters are set over
      // it in colour 8: 4 + 3 + 4 cells make the width of 11.
      expected.PutText(20, 14, "    Cap    ", 15 + 16 * 4);
      expected.PutText(24, 14, "Cap", 8 + 16 * 4);
      expected.Shade(31, 14);
    }
    ExpectShadowRow(expected, 20, 30, 15);

    DrawShadowBox(20, 10, 30, 14, c.kind, 4, 15, 0, "Cap");

    EXPECT_EQ(expected.Difference(), "");
  }
}

// The smallest width tried: with right = left + 1 there is no column between the corners, so
// nothing but edges and shadow may appear.
TEST_F(ShadowBoxTest, TwoColumnsWideHasNoLineOrInside) {
  DrawShadowBox(5, 2, 6, 4, 1, 0, 7, 15, "");
  EXPECT_EQ(RowText(2, 5, 6), "\xDA\xBF");
  EXPECT_EQ(RowText(3, 5, 6), "\xB3\xB3");
  EXPECT_EQ(RowText(4, 5, 6), "\xC0\xD9");
  EXPECT_EQ(AttrAt(5, 3), 7);
  EXPECT_EQ(AttrAt(6, 3), 15);
  EXPECT_EQ(AttrAt(7, 3), 8);
}

}  // namespace
