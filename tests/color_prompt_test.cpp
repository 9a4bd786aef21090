// The colour sequence prompt: what it shows, what it returns, and that it
// leaves the screen, window, cursor and the settings it borrows as it found them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "support/screen_helpers.h"
#include "support/settings_patch.h"
#include "toolkit/color_prompt.h"
#include "toolkit/settings.h"

namespace {

// The prompt runs on an in-memory console with scripted keys, and the tests look at it from three
// sides. A hook on the key read inspects the pop-up while it is open, a table pairs key sequences
// and settings with the returned text, and the last test compares the state before and after the
// call. Keys have to be loaded before the prompt is called, because it returns only after reading
// them.
class ColorPromptTest : public ::testing::Test {
 protected:
  void SetUp() override { StartHeadless(backend); }
  HeadlessConsole backend;
};

TEST_F(ColorPromptTest, ShowsTheSequenceFieldInItsPopup) {
  backend.Load(KeyScript({"Enter"}));
  // Without this flag the test would pass even if the hook never ran and none of its checks were
  // made.
  bool seen = false;
  backend.OnKeyRead = [&](size_t) {
    seen = true;
    // The top border takes 25 columns: 11 up to the end of the title, 13 double lines and the
    // corner. The pop-up therefore spans columns 28 to 52.
    EXPECT_EQ(RowText(11, 28, 52), "\xD5\xCD\xB5 Color \xC6" + std::string(13, '\xCD') + "\xB8");
    EXPECT_EQ(RowText(13, 29, 51), " Enter Sequence:       ");
    EXPECT_EQ(AttrAt(30, 13), 0x03);
    EXPECT_EQ(RowText(14, 30, 33), ">070");
    EXPECT_EQ(AttrAt(30, 14), 0x09);
    for (int col = 31; col <= 33; ++col) EXPECT_EQ(AttrAt(col, 14), 0x1F) << col;
    // Column 53 and row 16 lie just outside the frame, where its shadow falls.
    EXPECT_EQ(AttrAt(53, 12), 8);
    EXPECT_EQ(AttrAt(29, 16), 8);
    // The cursor is kept relative to the window and counts from 1. In a window starting at column
    // 29, cursor column 3 would be screen column 31, the first digit of the field.
    EXPECT_EQ(Console.Window.Left + Console.CursorX - 1, 31);
    EXPECT_EQ(Console.Window.Top + Console.CursorY - 1, 14);
    EXPECT_FALSE(CursorTypeHidden(Console.Cursor));
    EXPECT_FALSE(CursorTypeInsert(Console.Cursor)) << "the prompt edits in overwrite mode";
  };
  EXPECT_EQ(AskColorSequence(), "070");
  EXPECT_TRUE(seen);
}

// One row of the table: settings applied before the prompt opens, the keys typed into it, and the
// text it must return.
struct Answer {
  SettingsPatch With;
  std::vector<std::string> Keys;
  std::string Sequence;
};

TEST_F(ColorPromptTest, ReturnsTheEditedSequence) {
  // Typing overwrites from the first digit, so 1 and 4 turn 070 into 140. A letter is ignored, and
  // Esc returns an empty text unless EscapeToZero is set.
  const Answer answers[] = {
      {{}, {"Enter"}, "070"},
      {{}, {"1", "4", "Enter"}, "140"},
      {{}, {"Esc"}, ""},
      {{}, {"Del", "Del", "Enter"}, "0"},
      {{}, {"x", "Enter"}, "070"},
      {{}, {"-", "5", "Enter"}, "-50"},
      // The prompt's field opens a prompt of its own; its code joins the sequence.
      {{}, {"Ctrl-P", "1", "Enter", "Enter"}, "%170%070"},
      {SETTINGS(s.CursorAtEnd = true), {"5", "Backspace", "5", "Enter"}, "075"},
      {SETTINGS(s.EscapeToZero = true), {"Esc"}, "0"},
  };
  for (const auto& a : answers) {
    std::string keys;
    for (const auto& k : a.Keys) keys += " " + k;
    SCOPED_TRACE(std::string("settings ") + a.With.Label + ", keys" + keys);
    backend = HeadlessConsole();
    StartHeadless(backend);
    // Applied after the console has been restarted and before the prompt opens, so the row's
    // settings are the ones in force while it edits.
    a.With.Apply(EditorSettings);
    backend.Load(KeyScript(a.Keys));
    EXPECT_EQ(AskColorSequence(), a.Sequence);
    // Leftover keys would mean that the prompt closed too early. Too few keys would end in an
    // exception from the script.
    EXPECT_EQ(backend.KeysLeft(), 0u);
  }
}

TEST_F(ColorPromptTest, LeavesScreenWindowCursorAndSettingsAsTheyWere) {
  // Characters repeat every 90 cells and attributes every 256, so a pair recurs only after 11520
  // cells. A restore shifted by even one cell would show.
  for (int i = 0; i < ScreenCellCount; ++i)
    Console.Cells[i] = {static_cast<uint8_t>('!' + i % 90), static_cast<uint8_t>(i % 256)};
  const std::vector<ScreenCell> screen(std::begin(Console.Cells), std::end(Console.Cells));
  ConsoleWindow(5, 4, 60, 20);
  // Setting a window homes the cursor and goto counts from the window's corner, so this has to
  // follow the window call.
  ConsoleGoto(7, 3);
  auto& s = EditorSettings;
  s.ViewWidth = 20;
  s.InsertMode = true;
  s.NumericInput = false;
  s.DigitPunctInput = true;
  s.EscapeClears = false;
  s.EditForeground = 1;
  s.EditBackground = 2;
  s.ExitForeground = 4;
  s.ExitBackground = 5;
  const EditorSettingsRecord before = s;
  // Ins inside the prompt changes its InsertMode, which must not leak out.
  backend.Load(KeyScript({"Ins", "9", "Enter"}));

  // Ins switches the prompt from overwriting to inserting: the 9 pushes 070 to the right and the
  // last 0 drops off. Overwriting would have given 970.
  EXPECT_EQ(AskColorSequence(), "907") << "typed in insert mode";

  for (int i = 0; i < ScreenCellCount; ++i) {
    ASSERT_EQ(Console.Cells[i].Ch, screen[i].Ch) << "cell " << i;
    ASSERT_EQ(Console.Cells[i].Attr, screen[i].Attr) << "cell " << i;
  }
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{5, 4, 60, 20}));
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(ConsoleWhereY(), 3);
  EXPECT_EQ(Console.CurrentAttr, 0x0E) << "yellow on black, as closing the pop-up leaves it";
  // The single fields are compared first so that a failure names the setting that leaked; the
  // comparison of the whole record covers the rest.
  EXPECT_EQ(s.ViewWidth, before.ViewWidth);
  EXPECT_EQ(s.InsertMode, before.InsertMode);
  EXPECT_EQ(s.NumericInput, before.NumericInput);
  EXPECT_EQ(s.DigitPunctInput, before.DigitPunctInput);
  EXPECT_EQ(s.EscapeClears, before.EscapeClears);
  EXPECT_EQ(s.EditForeground, before.EditForeground);
  EXPECT_EQ(s.EditBackground, before.EditBackground);
  EXPECT_EQ(s.ExitForeground, before.ExitForeground);
  EXPECT_EQ(s.ExitBackground, before.ExitBackground);
  EXPECT_TRUE(s == before) << "the prompt gives back the whole record";
}

}  // namespace
