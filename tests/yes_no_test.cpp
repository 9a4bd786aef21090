// The yes/no prompt: accepted keys, the word left on the screen, and the
// sticky Esc flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/screen_helpers.h"
#include "toolkit/settings.h"
#include "toolkit/yes_no.h"

namespace {

// Pins down how ReadYesNo turns keys into an answer and what it leaves on the screen and in the
// settings. RunReadYesNo prepares a headless console and a row of dots, reads one answer and
// returns what it observed as a Prompt, which the table test compares case by case. The other
// tests call the prompts directly, for the Esc flag that outlives a call and for colours inside a
// window. The settings are global, so every run begins with StartHeadless.
struct Prompt {
  bool answer;
  std::string shown;  // columns 10..14 of row 5, which start as dots
  int cursorX;
  size_t keysLeft;
};

// Runs ReadYesNo at (10, 5) of a row of dots, so that both what was written
// and what was left alone show.
Prompt RunReadYesNo(HeadlessConsole& backend, bool defaultYes, const std::vector<std::string>& keys) {
  StartHeadless(backend);
  backend.Load(KeyScript(keys));
  ToolkitSettings.YesNoDefault = defaultYes;
  for (int column = 1; column <= 80; ++column) CellAt(column, 5) = {'.', 7};
  ConsoleGoto(10, 5);
  const bool answer = ReadYesNo();
  return {answer, RowText(5, 10, 14), ConsoleWhereX(), backend.KeysLeft()};
}

TEST(YesNoTest, Answers) {
  const struct {
    bool defaultYes;
    std::vector<std::string> keys;
    bool answer;
    std::string shown;
    int cursorX;
    bool escaped;
    size_t keysLeft = 0;
  } cases[] = {
      {true, {"y"}, true, "Yes..", 13, false},
      {true, {"Y"}, true, "Yes..", 13, false},
      {true, {"n"}, false, "No ..", 12, false},
      {true, {"N"}, false, "No ..", 12, false},
      {true, {"Enter"}, true, "Yes..", 13, false},
      {true, {"Esc"}, false, "Yes..", 13, true},
      {false, {"y"}, true, "Yes..", 13, false},
      {false, {"N"}, false, "No...", 12, false},
      {false, {"Enter"}, false, "No...", 12, false},
      {false, {"Esc"}, false, "No...", 12, true},
      {true, {"1", "Space", "Backspace", "x", "Tab", "Left", "Ctrl-P", "n"}, false, "No ..", 12, false},
      {true, {"Shift-F6"}, true, "Yes..", 13, false},
      {false, {"Shift-F6"}, true, "Yes..", 13, false},
      {true, {"@78"}, false, "No ..", 12, false},
      {true, {"@110"}, false, "No ..", 12, false},  // scan 110 is a lower-case "n"
      {true, {"n", "y"}, false, "No ..", 12, false, 1},
      {false, {"Y", "n"}, true, "Yes..", 13, false, 1},
      // A click on the word shown is Enter; beside it, or a wheel turn, is ignored.
      {true, {"Click@10,5"}, true, "Yes..", 13, false},
      {true, {"Click@12,5"}, true, "Yes..", 13, false},
      {false, {"Click@11,5"}, false, "No...", 12, false},
      {true, {"Click@13,5", "Click@9,5", "Click@10,4", "WheelUp@10,5", "n"}, false, "No ..", 12, false},
      {false, {"Click@12,5", "WheelDown@11,5", "y"}, true, "Yes..", 13, false},
  };
  for (const auto& c : cases) {
    std::string name = c.defaultYes ? "default Yes:" : "default No:";
    for (const auto& key : c.keys) name += " " + key;
    SCOPED_TRACE(name);
    HeadlessConsole backend;
    const Prompt got = RunReadYesNo(backend, c.defaultYes, c.keys);
    EXPECT_EQ(got.answer, c.answer);
    EXPECT_EQ(got.shown, c.shown);
    EXPECT_EQ(got.cursorX, c.cursorX);
    EXPECT_EQ(got.keysLeft, c.keysLeft) << "the first accepted key decides";
    EXPECT_EQ(ToolkitSettings.YesNoEscaped, c.escaped);
    EXPECT_EQ(backend.Bells(), 0);
  }
}

TEST(YesNoTest, EscapedStaysSetThroughLaterAnswers) {
  HeadlessConsole backend;
  StartHeadless(backend);
  backend.Load(KeyScript({"Esc", "Y", "N", "Enter"}));
  EXPECT_FALSE(ToolkitSettings.YesNoEscaped);
  EXPECT_FALSE(ReadYesNo());
  EXPECT_TRUE(ToolkitSettings.YesNoEscaped);
  EXPECT_TRUE(ReadYesNo());
  EXPECT_FALSE(ReadYesNo());
  EXPECT_TRUE(ReadYesNo());
  EXPECT_TRUE(ToolkitSettings.YesNoEscaped);
}

TEST(YesNoTest, AskWritesTheQuestionInLightRedAndTheAnswerInLightCyan) {
  HeadlessConsole backend({"N"});
  StartHeadless(backend);
  ConsoleWindow(5, 3, 60, 10);
  ConsoleGoto(2, 2);
  Console.CurrentAttr = 0x1F;  // white on blue
  EXPECT_FALSE(AskYesNo("Join the net? "));
  // Window column 2 is screen column 5 + 2 - 1 = 6 and row 2 is screen row 4. The question's 14
  // characters fill columns 6 to 19, and the answer starts at 20.
  EXPECT_EQ(RowText(4, 6, 22), "Join the net? No ");
  EXPECT_EQ(AttrAt(6, 4), 12 + 16);
  EXPECT_EQ(AttrAt(19, 4), 12 + 16);
  EXPECT_EQ(AttrAt(20, 4), 11 + 16);
  EXPECT_EQ(AttrAt(22, 4), 11 + 16);
  EXPECT_EQ(Console.CurrentAttr, 11 + 16);
  EXPECT_EQ(ConsoleWhereX(), 18);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{5, 3, 60, 10}));
}

}  // namespace
