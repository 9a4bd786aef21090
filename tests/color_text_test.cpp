// Colour codes in texts: recognition, attributes, fitting, writing and the
// leading-number conversion.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/screen_helpers.h"
#include "toolkit/color_text.h"
#include "toolkit/settings.h"

namespace {

// A colour code is three digits between percent signs; it changes the attribute and takes no room
// on the screen. The tests check the same rule from several sides: the attribute a code sets, the
// visible length of a text, cutting and padding by that length, and the cells that writing
// produces. Writing starts from a known attribute on a fresh headless console, so text before the
// first code can be told from text after it. The conversion of leading numbers is tested as a
// plain function with a table of its own.
class ColorTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(backend);
    Console.CurrentAttr = 0x17;  // the caller's attribute, unlike any code's below
  }
  HeadlessConsole backend;
};

// Each code is 5 characters long and shows nothing, so 51 of them fill the 255-character limit
// with a visible length of 0.
std::string Codes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "%141%";
  return text;
}

TEST_F(ColorTextTest, CodeAttributes) {
  // Two digits give the foreground and one the background: %141% is 14 + 1 * 16 = 30. Foregrounds
  // 16 to 31 blink, so %304% is 128 + 14 + 4 * 16 = 206. A foreground above 31 becomes 7, and
  // backgrounds 8 and 9 become 0.
  const struct {
    const char* text;
    uint8_t override;
    int attr;
  } cases[] = {
      {"%150%", 255, 15},  {"%141%", 255, 30},  {"%304%", 255, 206}, {"%310%", 255, 143},
      {"%320%", 255, 7},   {"%070%", 255, 7},   {"%996%", 255, 103}, {"%059%", 255, 5},
      {"%000%", 255, 0},   {"%999%", 255, 7},   {"%168%", 255, 128}, {"%159%", 1, 31},
      {"%141%", 2, 46},    {"%304%", 0, 142},
  };
  for (const auto& c : cases) {
    // 255 leaves the code's own background in force. Other values replace it: %141% with 2 gives
    // 14 + 2 * 16 = 46.
    ToolkitSettings.CodeBackgroundOverride = c.override;
    Console.CurrentAttr = 0x17;
    WriteColored(c.text);
    EXPECT_EQ(Console.CurrentAttr, c.attr) << c.text << " override " << int{c.override};
    EXPECT_EQ(ConsoleWhereX(), 1) << c.text << ": a code writes nothing";
  }
}

TEST_F(ColorTextTest, VisibleLength) {
  // A percent sign that closes one code cannot open the next: in %123%456% the last four
  // characters are plain. Counting stops at 255.
  const struct {
    std::string text;
    int visible;
  } cases[] = {
      {"", 0},          {"abc", 3},         {"%150%", 0},        {"AB%150%CD", 4},
      {"%12%", 4},      {"%1a3%", 5},       {"abc%", 4},         {"%123%456%", 4},
      {"%%123%", 1},    {"%150%%150%", 0},  {"%15%0%", 6},       {Codes(51), 0},
      {std::string(300, 'x'), 255},
  };
  for (const auto& c : cases) EXPECT_EQ(VisibleLength(c.text), c.visible) << c.text;
}

TEST_F(ColorTextTest, FitToWidth) {
  // A text that fits is kept whole, with any trailing code. A text that is too long ends at its
  // last visible character, so AB%012%CDE cut to 2 loses the code as well. A negative width gives
  // an empty text.
  const struct {
    std::string text;
    int16_t width;
    std::string fitted;
  } cases[] = {
      {"AB%150%", 2, "AB%150%"},
      {"AB%150%", 1, "A"},
      {"AB%150%", 4, "AB%150%  "},
      {"%150%AB", 1, "%150%A"},
      {"%150%AB", 0, ""},
      {"%150%", 0, "%150%"},
      {"AB%012%CDE", 4, "AB%012%CD"},
      {"AB%012%CDE", 2, "AB"},
      {"", 3, "   "},
      {"", 0, ""},
      {"abc", -1, ""},
      {"%150%", -5, ""},
      {"%123%456%", 2, "%123%45"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FitToWidth(c.text, c.width), c.fitted) << '"' << c.text << "\" width " << c.width;
}

// Codes take room without showing, so some widths cannot be reached within
// 255 characters: the padding stops there rather than going on forever.
TEST_F(ColorTextTest, FitToWidthStopsAtTheTextLimit) {
  const std::string crowded = Codes(50) + "AB";  // 252 characters, 2 visible
  const std::string fitted = FitToWidth(crowded, 10);
  // Only 3 of the 255 characters are still free, so the result has 5 visible columns instead of
  // the 10 asked for.
  EXPECT_EQ(fitted, crowded + "   ");
  EXPECT_EQ(VisibleLength(fitted), 5);

  EXPECT_EQ(FitToWidth("", 300), std::string(255, ' '));
  EXPECT_EQ(FitToWidth("abc", INT16_MAX).size(), 255u);

  const std::string full = Codes(50) + "ABCDE";  // exactly 255
  EXPECT_EQ(FitToWidth(full, 6), full);
  EXPECT_EQ(FitToWidth(full, 5), full);
  // Cutting still works at the limit, since it only removes characters.
  EXPECT_EQ(FitToWidth(full, 3), Codes(50) + "ABC");
}

TEST_F(ColorTextTest, ParseLeadingInt) {
  // Digits are taken while the value so far is below 2^28, or 268435456. For 2147483648 the first
  // nine digits give 214748364, so the tenth is taken and the result is out of range, giving 0.
  // For 2999999999 the first nine already exceed the guard, so they become the result.
  const struct {
    std::string text;
    int32_t value;
  } cases[] = {
      {"12abc", 12},
      {" 12", 12},
      {"12 ", 12},
      {"1 2", 1},
      {"+7x", 7},
      {"-5", -5},
      {"007", 7},
      {"$1F", 31},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"$", 0},
      {"   ", 0},
      {"- 5", 0},
      {"+-5", 0},
      {"\t5", 0},  // only code 32 counts as a leading space
      {"99999999999", 999999999},
      {"2999999999", 299999999},  // the 2^28 guard stops at the tenth digit
      {"2147483647", 2147483647},
      {"2147483648", 0},
      {"-2147483648", INT32_MIN},
      {"-2147483649", 0},
      {"2147483648x", 0},  // the retry fails on the range as well
      {"$FFFFFFFF", -1},
      {"$7fffffff", INT32_MAX},
      {"-$1F", -31},
      {"-$80000000", INT32_MIN},
      {"$100000000", 268435456},
      {"$1G", 1},
      {"$G", 0},
      {"%141%", 0},
  };
  // The quotes make leading and trailing blanks visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST_F(ColorTextTest, PlainPercentSignsAreWrittenInTheCallersAttribute) {
  for (const char* text : {"%12%", "%1a3%", "abc%"}) {
    // Restarting returns the cursor to the top left corner for each text; the attribute is then
    // set again.
    StartHeadless(backend);
    Console.CurrentAttr = 0x17;
    WriteColored(text);
    EXPECT_EQ(RowText(1, 1, VisibleLength(text)), text);
    for (int x = 1; x <= VisibleLength(text); ++x) EXPECT_EQ(AttrAt(x, 1), 0x17) << text << " col " << x;
    EXPECT_EQ(Console.CurrentAttr, 0x17) << text;
  }
}

TEST_F(ColorTextTest, CodesChangeTheAttributeInTextOrder) {
  WriteColored("x%123%456%");
  EXPECT_EQ(RowText(1, 1, 6), "x456% ");
  EXPECT_EQ(AttrAt(1, 1), 0x17);
  // 60 is foreground 12 on background 3, from 12 + 3 * 16.
  for (int x = 2; x <= 5; ++x) EXPECT_EQ(AttrAt(x, 1), 60) << x;
  EXPECT_EQ(ConsoleWhereX(), 6);
  EXPECT_EQ(Console.CurrentAttr, 60);
}

TEST_F(ColorTextTest, PercentBeforeACodeIsPlain) {
  WriteColored("%%123%");
  EXPECT_EQ(CharAt(1, 1), '%');
  // The lone percent sign is written before the code takes effect, so it keeps the caller's
  // attribute.
  EXPECT_EQ(AttrAt(1, 1), 0x17);
  EXPECT_EQ(ConsoleWhereX(), 2);
  EXPECT_EQ(Console.CurrentAttr, 60);
}

TEST_F(ColorTextTest, EmptyTextWritesNothing) {
  WriteColored("");
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(Console.CurrentAttr, 0x17);
  EXPECT_EQ(RowText(1), std::string(80, ' '));
}

TEST_F(ColorTextTest, PaddingAfterATrailingCodeShowsInItsColours) {
  // The fitted text is AB%150% followed by two blanks. The padding comes after the code and is
  // written in attribute 15.
  WriteColored(FitToWidth("AB%150%", 4));
  EXPECT_EQ(RowText(1, 1, 4), "AB  ");
  EXPECT_EQ(AttrAt(2, 1), 0x17);
  EXPECT_EQ(AttrAt(3, 1), 15);
  EXPECT_EQ(AttrAt(4, 1), 15);
  EXPECT_EQ(Console.CurrentAttr, 15);
}

}  // namespace
