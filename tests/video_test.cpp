// Direct cell access: choosing the text buffer, saving and restoring screen
// rectangles, and the cursor shapes.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

#include "support/screen_helpers.h"
#include "toolkit/cursor.h"
#include "toolkit/settings.h"
#include "toolkit/video.h"

namespace {

// Each test starts from a patterned screen and a buffer filled with 0xAA, so a byte that still
// reads 0xAA afterwards was not written by the save.
class VideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(backend);
    FillScreenPattern();
    buffer.fill(0xAA);
  }

  // Overwrites the whole screen, so that what matches the pattern afterwards must have come from
  // the restore.
  void Scribble() {
    for (ScreenCell& cell : Console.Cells) cell = {'#', 0x4F};
  }

  HeadlessConsole backend;
  SaveBuffer buffer;
};

// Mode 7 comes both before and after a colour mode, so a choice made once and then kept would
// fail. The one-cell save is there only to trigger the choice.
TEST_F(VideoTest, ModeSevenSelectsTheMonochromeBufferOnEveryCall) {
  const struct {
    uint8_t mode;
    uint16_t segment;
    bool mono;
  } cases[] = {{7, 0xB000, true}, {3, 0xB800, false}, {7, 0xB000, true}, {0, 0xB800, false},
               {2, 0xB800, false}};
  for (const auto& c : cases) {
    Console.VideoMode = c.mode;
    SaveRegion(buffer, 1, 1, 1, 1);
    EXPECT_EQ(ToolkitSettings.VideoSegment, c.segment) << "mode " << int{c.mode};
    EXPECT_EQ(ToolkitSettings.VideoIsMono, c.mono) << "mode " << int{c.mode};
  }
  // The segment is just a recorded number: the memory itself is the console's own cell array.
  EXPECT_EQ(VideoMemory(), reinterpret_cast<uint8_t*>(Console.Cells));
}

// Two columns by three rows are six cells, so bytes 0 to 11 hold character and attribute pairs and
// byte 12 is the first left alone. The corners follow at 4000, after the room for a full screen of
// 80 * 25 * 2 bytes.
TEST_F(VideoTest, SavePacksTheRectangleRowByRow) {
  SaveRegion(buffer, 79, 3, 80, 5);
  EXPECT_EQ(buffer[4000], 79);
  EXPECT_EQ(buffer[4001], 3);
  EXPECT_EQ(buffer[4002], 80);
  EXPECT_EQ(buffer[4003], 5);
  const int cells[][2] = {{79, 3}, {80, 3}, {79, 4}, {80, 4}, {79, 5}, {80, 5}};
  for (size_t i = 0; i < std::size(cells); ++i) {
    EXPECT_EQ(buffer[2 * i], CharAt(cells[i][0], cells[i][1])) << i;
    EXPECT_EQ(buffer[2 * i + 1], AttrAt(cells[i][0], cells[i][1])) << i;
  }
  EXPECT_EQ(buffer[12], 0xAA);
}

// The rectangle is given in screen coordinates, so a full-screen save must work although a smaller
// window is set, and must leave that window as it found it.
TEST_F(VideoTest, SaveChangesNeitherWindowCursorNorAttribute) {
  ConsoleWindow(10, 5, 40, 20);
  ConsoleGoto(3, 4);
  Console.CurrentAttr = 0x9E;
  SaveRegion(buffer, 1, 1, 80, 25);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{10, 5, 40, 20}));
  EXPECT_EQ(ConsoleWhereX(), 3);
  EXPECT_EQ(ConsoleWhereY(), 4);
  EXPECT_EQ(Console.CurrentAttr, 0x9E);
}

TEST_F(VideoTest, OneCellKeepsTheRestOfTheBuffer) {
  SaveRegion(buffer, 40, 12, 40, 12);
  EXPECT_EQ(buffer[0], CharAt(40, 12));
  EXPECT_EQ(buffer[1], AttrAt(40, 12));
  for (size_t i = 2; i < 4000; ++i) ASSERT_EQ(buffer[i], 0xAA) << i;
  EXPECT_EQ(buffer[4000], 40);
  EXPECT_EQ(buffer[4003], 12);
}

TEST_F(VideoTest, FullScreenRoundTripRestoresCharactersAndAttributes) {
  const std::string before = ScreenBytes();
  SaveRegion(buffer, 1, 1, 80, 25);
  // For the full screen the packed rows follow each other without a gap, so the buffer has the
  // same layout as the screen itself.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4000), before);
  Scribble();
  ClosePopup(buffer);
  EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
}

TEST_F(VideoTest, RestoreWritesOnlyTheRectangleAndCanBeRepeated) {
  const std::string pattern = ScreenBytes();
  SaveRegion(buffer, 5, 7, 20, 9);
  const SaveBuffer saved = buffer;
  Scribble();
  std::string expected = ScreenBytes();
  for (int row = 7; row <= 9; ++row) {
    // Row 7 starts its part at byte ((7 - 1) * 80 + 4) * 2 = 968. Columns 5 to 20 are 16 cells,
    // hence the 32 bytes.
    const size_t at = ((row - 1) * 80 + 5 - 1) * 2;
    expected.replace(at, 32, pattern, at, 32);
  }
  ClosePopup(buffer);
  EXPECT_EQ(ScreenDifference(expected, ScreenBytes()), "");
  // Closing only reads the buffer, which is why the same save can be put back a second time.
  EXPECT_EQ(buffer, saved);

  Scribble();
  ClosePopup(buffer);
  EXPECT_EQ(ScreenDifference(expected, ScreenBytes()), "");
}

TEST_F(VideoTest, CloseLeavesFullWindowHomeCursorAndYellowOnBlack) {
  SaveRegion(buffer, 5, 7, 20, 9);
  ConsoleWindow(10, 10, 30, 20);
  ConsoleGoto(5, 5);
  Console.CurrentAttr = 0xF1;
  ClosePopup(buffer);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{1, 1, 80, 25}));
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
  EXPECT_EQ(Console.CurrentAttr, 14);
}

// One case is inverted sideways (10 to 9), the other from top to bottom (8 to 7). The corners are
// stored even so, because closing takes the rectangle from the buffer.
TEST_F(VideoTest, InvertedRectangleCopiesNoCellButStillResets) {
  const struct {
    int left, top, right, bottom;
  } cases[] = {{10, 5, 9, 8}, {10, 8, 12, 7}};
  for (const auto& c : cases) {
    buffer.fill(0xAA);
    SaveRegion(buffer, c.left, c.top, c.right, c.bottom);
    for (size_t i = 0; i < 4000; ++i) ASSERT_EQ(buffer[i], 0xAA) << i;
    EXPECT_EQ(buffer[4000], c.left);
    EXPECT_EQ(buffer[4003], c.bottom);

    // Nothing may be copied back, yet the window and the attribute are still reset: callers can
    // rely on that state after any close.
    const std::string before = ScreenBytes();
    ConsoleWindow(2, 2, 9, 9);
    Console.CurrentAttr = 0x71;
    ClosePopup(buffer);
    EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
    EXPECT_EQ(ConsoleGetWindow(), (WindowRect{1, 1, 80, 25}));
    EXPECT_EQ(Console.CurrentAttr, 14);
  }
}

// Nothing asks for a rectangle past the screen's edge; it saves and restores
// what it covers on the screen and touches no memory beyond it.
TEST_F(VideoTest, RectanglePastTheEdgeKeepsToTheScreen) {
  const std::string before = ScreenBytes();
  // Three by three cells are asked for, of which two by two lie on the screen. The rows are packed
  // at the clipped width, so row 25 starts at byte 4, not 6, and byte 8 is untouched.
  SaveRegion(buffer, 79, 24, 81, 26);
  EXPECT_EQ(buffer[0], CharAt(79, 24));
  EXPECT_EQ(buffer[2], CharAt(80, 24));
  EXPECT_EQ(buffer[4], CharAt(79, 25));
  EXPECT_EQ(buffer[6], CharAt(80, 25));
  EXPECT_EQ(buffer[8], 0xAA);
  Scribble();
  ClosePopup(buffer);
  for (int row = 24; row <= 25; ++row)
    for (int column = 79; column <= 80; ++column)
      EXPECT_EQ(CharAt(column, row), static_cast<uint8_t>(before[((row - 1) * 80 + column - 1) * 2]));
}

TEST_F(VideoTest, SetCellAttributeTouchesOnlyTheAttribute) {
  const uint8_t ch = CharAt(80, 25);
  SetCellAttribute(80, 25, 8);
  EXPECT_EQ(AttrAt(80, 25), 8);
  EXPECT_EQ(CharAt(80, 25), ch);

  const std::string before = ScreenBytes();
  // Column 0 of row 5 would, unchecked, land on column 80 of row 4, and column 81 on column 1 of
  // row 6. Both lie inside the cell array, so only comparing the whole screen shows such a slip.
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}}) SetCellAttribute(column, row, 8);
  EXPECT_EQ(ScreenDifference(before, ScreenBytes()), "");
}

// The cases build on each other and must stay in this order. Setting the insert shape while hidden
// changes the shape but not the visible flag, showing the cursor gives the normal shape even after
// insert, and CursorNormal also makes a hidden cursor count as visible.
TEST_F(VideoTest, CursorShapes) {
  const struct {
    const char* name;
    void (*apply)();
    CursorType shape;
    bool visibleAfter;
  } cases[] = {
      {"hide", [] { SetCursorVisible(false); }, {32, 0}, false},
      {"insert while hidden", CursorInsert, {8, 7}, false},
      {"show", [] { SetCursorVisible(true); }, {6, 7}, true},
      {"insert", CursorInsert, {8, 7}, true},
      {"hide again", [] { SetCursorVisible(false); }, {32, 0}, false},
      {"normal", CursorNormal, {6, 7}, true},
  };
  // A position away from home, so the checks at the end can tell that changing the shape never
  // moved the cursor.
  ConsoleGoto(7, 9);
  for (const auto& c : cases) {
    c.apply();
    EXPECT_EQ(Console.Cursor, c.shape) << c.name;
    EXPECT_EQ(ToolkitSettings.CursorVisible, c.visibleAfter) << c.name;
  }
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(ConsoleWhereY(), 9);
}

}  // namespace
