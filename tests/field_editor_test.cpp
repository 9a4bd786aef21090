// The field editor as a person meets it: keys typed into a field, the text
// and results it leaves, and what the field's cells show along the way.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "console/key_names.h"
#include "support/screen_helpers.h"
#include "support/settings_patch.h"
#include "toolkit/color_prompt.h"
#include "toolkit/cursor.h"
#include "toolkit/field_editor.h"
#include "toolkit/settings.h"

// Table rows name only the fields they set; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

constexpr char Shade = static_cast<char>(176);
constexpr uint8_t EditAttr = 0x1F;  // white on blue
constexpr uint8_t ExitAttr = 0x03;  // cyan on black
constexpr int FieldColumn = 5;      // where the table's fields start, full-screen window
constexpr int FieldRow = 3;

// "ab<Home><Left*3>x<Enter>": characters outside brackets are typed one by
// one; a bracket holds a key name, optionally repeated.
std::vector<std::string> ScriptKeys(std::string_view script) {
  std::vector<std::string> keys;
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '<') {
      keys.emplace_back(1, script[i]);
      continue;
    }
    const size_t close = script.find('>', i);
    std::string name(script.substr(i + 1, close - i - 1));
    int repeat = 1;
    if (const size_t star = name.find('*'); star != std::string::npos) {
      repeat = std::stoi(name.substr(star + 1));
      name.resize(star);
    }
    keys.insert(keys.end(), repeat, name);
    i = close;
  }
  return keys;
}

std::string Shades(int n) { return std::string(n, Shade); }

// Everything the editor reports, so one comparison shows every difference.
struct Results {
  bool Escaped = false;
  bool ExitedByExtKey = false;
  int ExtExitScan = 0;
  bool ExitedByKey = false;
  int ExitKey = 0;
  int AbortScan = 0;
  bool operator==(const Results&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Results& r) {
  return out << "{Escaped " << r.Escaped << ", ExitedByExtKey " << r.ExitedByExtKey << ", ExtExitScan "
             << r.ExtExitScan << ", ExitedByKey " << r.ExitedByKey << ", ExitKey " << r.ExitKey
             << ", AbortScan " << r.AbortScan << "}";
}

Results CurrentResults() {
  const auto& s = EditorSettings;
  return {s.Escaped, s.ExitedByExtKey, s.ExtExitScan, s.ExitedByKey, static_cast<uint8_t>(s.ExitKey),
          s.AbortScan};
}

// The cursor's shape when the last key is read, when a row checks it.
enum class Shape { Unchecked, Normal, Insert };

struct EditCase {
  SettingsPatch With;
  std::string Start;
  int Width = 10;
  // The field's origin in the full-screen window.
  int Column = FieldColumn;
  int Row = FieldRow;
  std::string Script;
  std::string Text;
  // The editor's position when the script's last key (the one that ends the
  // edit) is read.
  int Position = 0;
  Results Expected;
  // Optional: the field's cells and the cursor's screen column when the last
  // key is read, and the cells after the edit (checked in the exit colours).
  std::string EditCells;
  int CursorColumn = 0;
  std::string FinalCells;
  Shape CursorShape = Shape::Unchecked;
};

std::string Describe(const EditCase& c) {
  std::ostringstream out;
  out << "settings: " << c.With.Label << "; start '" << c.Start << "'; width " << c.Width << "; keys "
      << c.Script;
  if (c.Column != FieldColumn || c.Row != FieldRow) out << "; origin " << c.Column << "," << c.Row;
  return out.str();
}

class FieldEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(backend);
    auto& s = EditorSettings;
    s.EditForeground = 15;
    s.EditBackground = 1;
    s.ExitForeground = 3;
    s.ExitBackground = 0;
  }

  // Runs one table row: the edit must end exactly when its script does.
  void Run(const EditCase& c) {
    SCOPED_TRACE(Describe(c));
    backend = HeadlessConsole();
    SetUp();
    c.With.Apply(EditorSettings);
    const auto keys = ScriptKeys(c.Script);
    backend.Load(KeyScript(keys));
    int position = 0;
    std::string cells;
    int cursorColumn = 0;
    CursorType cursor{};
    const int cellsShown = static_cast<int>(c.EditCells.size());
    backend.OnKeyRead = [&](size_t index) {
      if (index + 1 != keys.size()) return;
      position = ActiveFieldView() ? ActiveFieldView()->Position : -1;
      if (cellsShown) cells = RowText(c.Row, c.Column, c.Column + cellsShown - 1);
      cursorColumn = Console.Window.Left + Console.CursorX - 1;
      cursor = Console.Cursor;
    };
    std::string text = c.Start;
    ConsoleGoto(c.Column, c.Row);
    try {
      EditField(static_cast<uint8_t>(c.Column), static_cast<uint8_t>(c.Row), text, static_cast<uint8_t>(c.Width));
    } catch (const KeyScriptExhausted&) {
      ADD_FAILURE() << "the edit was still running when its script ended";
      return;
    }
    EXPECT_EQ(backend.KeysLeft(), 0u) << "the edit ended before its script did";
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(position, c.Position);
    EXPECT_EQ(CurrentResults(), c.Expected);
    if (cellsShown) {
      EXPECT_EQ(cells, c.EditCells);
    }
    if (c.CursorColumn) {
      EXPECT_EQ(cursorColumn, c.CursorColumn);
    }
    if (!c.FinalCells.empty()) {
      const int last = c.Column + static_cast<int>(c.FinalCells.size()) - 1;
      EXPECT_EQ(RowText(c.Row, c.Column, last), c.FinalCells);
      for (int col = c.Column; col <= last; ++col) EXPECT_EQ(AttrAt(col, c.Row), ExitAttr) << col;
    }
    if (c.CursorShape != Shape::Unchecked) {
      EXPECT_EQ(CursorTypeInsert(cursor), c.CursorShape == Shape::Insert) << "the cursor's shape";
    }
  }

  void RunAll(const std::vector<EditCase>& cases) {
    for (const auto& c : cases) Run(c);
  }

  HeadlessConsole backend;
};

TEST_F(FieldEditorTest, TypingInsertAndOverwrite) {
  RunAll({
      {.Start = "", .Script = "abc<Enter>", .Text = "abc", .Position = 4},
      {.Start = "ac", .Script = "<Home><Right>b<Enter>", .Text = "abc", .Position = 3},
      {.With = SETTINGS(s.InsertMode = false), .Start = "abc", .Script = "<Home>x<Enter>", .Text = "xbc",
       .Position = 2},
      {.With = SETTINGS(s.InsertMode = false), .Start = "ab", .Script = "<End>cd<Enter>", .Text = "abcd",
       .Position = 5},
      // A full field takes one more character at position = width, then nothing.
      {.With = SETTINGS(s.InsertMode = false), .Start = "abcde", .Width = 5,
       .Script = "<Home><Right*4>xy<Enter>", .Text = "abcdx", .Position = 6},
      // Insert loses the last character only when the text already fills the width.
      {.Start = "abcd", .Width = 5, .Script = "<Home>x<Enter>", .Text = "xabcd", .Position = 2},
      {.Start = "abcde", .Width = 5, .Script = "<Home>x<Enter>", .Text = "xabcd", .Position = 2,
       .EditCells = "xabcd", .CursorColumn = FieldColumn + 1},
      {.Start = "abcde", .Width = 5, .Script = "<Home><Right*4>x<Enter>", .Text = "abcdx", .Position = 6},
      {.Start = "abc", .Script = "<Home><Ins>x<Enter>", .Text = "xbc", .Position = 2},
      {.Start = "", .Width = 3, .Script = "abcd<Enter>", .Text = "abc", .Position = 4},
  });
}

TEST_F(FieldEditorTest, InputModesDecideWhichCharactersAreTaken) {
  RunAll({
      {.With = SETTINGS(s.NumericInput = true), .Start = "123", .Script = "<Home>a<Enter>", .Text = "123",
       .Position = 1},
      {.With = SETTINGS(s.NumericInput = true, s.InsertMode = false), .Start = "123", .Script = "<Home>a<Enter>",
       .Text = "123", .Position = 1},
      {.With = SETTINGS(s.NumericInput = true, s.InsertMode = false), .Start = "123", .Script = "<Home>-<Enter>",
       .Text = "-23", .Position = 2},
      {.With = SETTINGS(s.NumericInput = true), .Start = "123", .Script = "<Home>-<Enter>", .Text = "-123",
       .Position = 2},
      {.With = SETTINGS(s.NumericInput = true), .Start = "123", .Script = "<End>-4<Enter>", .Text = "1234",
       .Position = 5},
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 0, s.RangeHigh = 999),
       .Start = "123", .Script = "<Home>-<Enter>", .Text = "123", .Position = 1},
      {.With = SETTINGS(s.DigitPunctInput = true), .Start = "", .Script = "a/b:c.9-<Enter>",
       .Text = "/:.9", .Position = 5},
      {.With = SETTINGS(s.UpCaseInput = true), .Start = "", .Script = "aZ1{<Enter>", .Text = "AZ1{",
       .Position = 5},
      {.With = SETTINGS(s.UpCaseInput = true, s.NumericInput = true), .Start = "", .Script = "a1b2<Enter>",
       .Text = "12", .Position = 3},
      {.With = SETTINGS(s.AllowedChars = "abc"), .Start = "", .Script = "abxcd<Enter>", .Text = "abc",
       .Position = 4},
      {.Start = "ab", .Script = "<Tab>#1<Enter>", .Text = "#1ab", .Position = 3},
  });
}

TEST_F(FieldEditorTest, CursorMovesAndDeletion) {
  RunAll({
      {.Start = "abc def", .Script = "<Home><Right*5><Ctrl-Right><Enter>", .Text = "abc def", .Position = 8},
      {.Start = "abc def", .Script = "<End><Ctrl-Left><Enter>", .Text = "abc def", .Position = 5},
      {.Start = "abc def", .Script = "<End><Ctrl-Left*2><Enter>", .Text = "abc def", .Position = 1},
      {.Start = "abc def", .Script = "<Ctrl-Right><Enter>", .Text = "abc def", .Position = 5},
      {.Start = "C:\\DOS\\BIN", .Script = "<Ctrl-Right><Enter>", .Text = "C:\\DOS\\BIN", .Position = 4},
      {.Start = "C:\\DOS\\BIN", .Script = "<Ctrl-Right*2><Enter>", .Text = "C:\\DOS\\BIN", .Position = 8},
      {.Start = "C:\\DOS\\BIN", .Script = "<Ctrl-Right*3><Enter>", .Text = "C:\\DOS\\BIN", .Position = 11},
      {.Start = "C:\\DOS\\BIN", .Script = "<End><Ctrl-Left><Enter>", .Text = "C:\\DOS\\BIN", .Position = 8},
      {.Start = "C:\\DOS\\BIN", .Script = "<End><Ctrl-Left*3><Enter>", .Text = "C:\\DOS\\BIN", .Position = 1},
      {.Start = "abc", .Script = "<Left><Home><Left><End><Right><Enter>", .Text = "abc", .Position = 4},
      {.Start = "abc", .Script = "<End><Backspace><Enter>", .Text = "ab", .Position = 3,
       .EditCells = "ab" + Shades(8), .CursorColumn = FieldColumn + 2},
      {.Start = "abc", .Script = "<Backspace><Enter>", .Text = "abc", .Position = 1},
      {.Start = "abc", .Script = "<Home><Del><Enter>", .Text = "bc", .Position = 1, .EditCells = "bc" + Shades(8)},
      {.Start = "abc", .Script = "<End><Del><Enter>", .Text = "abc", .Position = 4},
      // Ctrl-End blanks the rest but keeps the length, trailing spaces and all.
      {.Start = "abcdef", .Script = "<Home><Right*2><Ctrl-End><Enter>", .Text = "ab    ", .Position = 3,
       .EditCells = "ab    " + Shades(4), .CursorColumn = FieldColumn + 2},
      {.Start = "abcdef", .Script = "<End><Ctrl-End><Enter>", .Text = "abcdef", .Position = 7},
      // On the last character, and on the last place of a full field.
      {.Start = "abcdef", .Script = "<End><Left><Ctrl-End><Enter>", .Text = "abcde ", .Position = 6,
       .EditCells = "abcde " + Shades(4), .CursorColumn = FieldColumn + 5},
      {.Start = "abcdef", .Width = 6, .Script = "<End><Left><Ctrl-End><Enter>", .Text = "abcde ", .Position = 6,
       .EditCells = "abcde ", .CursorColumn = FieldColumn + 5},
      // After a text longer than its field (a colour code): past the width, nothing.
      {.Start = "ab%014%", .Width = 6, .Script = "<End><Left><Ctrl-End><Enter>", .Text = "ab%014%",
       .Position = 7, .EditCells = "ab%014"},
  });
}

TEST_F(FieldEditorTest, StartOfTheEdit) {
  RunAll({
      {.Start = "", .Script = "<Enter>", .Text = "", .Position = 1, .EditCells = Shades(10),
       .CursorColumn = FieldColumn, .FinalCells = std::string(10, ' ')},
      {.With = SETTINGS(s.CursorAtEnd = true), .Start = "abc", .Script = "d<Enter>", .Text = "abcd", .Position = 5},
      // A full field: the cursor starts one cell after it and typing is ignored.
      {.With = SETTINGS(s.CursorAtEnd = true), .Start = "abcde", .Width = 5, .Script = "x<Left>y<Enter>",
       .Text = "abcdy", .Position = 6},
      {.With = SETTINGS(s.CursorAtEnd = true), .Start = "abcde", .Width = 5, .Script = "x<Enter>",
       .Text = "abcde", .Position = 6, .EditCells = "abcde", .CursorColumn = FieldColumn + 5},
      {.With = SETTINGS(s.ClearOnFirstKey = true), .Start = "hello", .Script = "x<Enter>", .Text = "x",
       .Position = 2, .EditCells = "x" + Shades(9)},
      {.With = SETTINGS(s.ClearOnFirstKey = true), .Start = "hello", .Script = "<Right>x<Enter>",
       .Text = "hxello", .Position = 3},
      {.With = SETTINGS(s.ClearOnFirstKey = true), .Start = "hello", .Script = "<Backspace>x<Enter>",
       .Text = "xhello", .Position = 2},
      {.With = SETTINGS(s.ClearOnFirstKey = true, s.AllowedChars = "helo"), .Start = "hello",
       .Script = "zh<Enter>", .Text = "hhello", .Position = 2},
  });
}

TEST_F(FieldEditorTest, EscapeAndTheEndOfTheEdit) {
  const Results escaped{.Escaped = true};
  RunAll({
      {.Start = "abc", .Script = "d<Esc>", .Text = "abc", .Position = 2, .Expected = escaped},
      {.With = SETTINGS(s.EscapeToZero = true), .Start = "abc", .Script = "d<Esc>", .Text = "0",
       .Position = 2, .Expected = escaped},
      {.With = SETTINGS(s.EscapeToZero = true, s.EscapeClears = true), .Start = "abc", .Script = "<Esc>",
       .Text = "0", .Position = 1, .Expected = escaped},
      {.With = SETTINGS(s.EscapeClears = true), .Start = "abc", .Script = "d<Esc>", .Text = "",
       .Position = 2, .Expected = escaped, .FinalCells = std::string(10, ' ')},
      {.With = SETTINGS(s.EscapeKeeps = true), .Start = "abc", .Script = "<End>d<Esc>", .Text = "abcd",
       .Position = 5, .Expected = escaped},
      {.With = SETTINGS(s.PathInput = true), .Start = "C:\\TOOLS", .Script = "<Enter>", .Text = "C:\\TOOLS\\",
       .Position = 1},
      {.With = SETTINGS(s.PathInput = true), .Start = "C:\\TOOLS\\", .Script = "<Enter>",
       .Text = "C:\\TOOLS\\", .Position = 1},
      {.With = SETTINGS(s.PathInput = true), .Start = "", .Script = "<Enter>", .Text = "", .Position = 1},
      {.With = SETTINGS(s.PathInput = true, s.EscapeKeeps = true), .Start = "C:\\TOOLS", .Script = "<Esc>",
       .Text = "C:\\TOOLS", .Position = 1, .Expected = escaped},
      {.With = SETTINGS(s.PathInput = true, s.PathBackslash = false), .Start = "C:\\TOOLS",
       .Script = "<Enter>", .Text = "C:\\TOOLS", .Position = 1},
      // A range check silently brings back the text from the start of the edit.
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 10), .Start = "5", .Script = "<End>0<Enter>",
       .Text = "5", .Position = 3},
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 10), .Start = "", .Script = "-5<Enter>", .Text = "",
       .Position = 2},
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 10, s.RangeHigh = 99),
       .Start = "20", .Script = "<Del*2>5<Enter>", .Text = "20", .Position = 2},
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 10, s.RangeHigh = 99),
       .Start = "20", .Script = "<Home>1<Enter>", .Text = "20", .Position = 2},
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 10, s.RangeHigh = 99),
       .Start = "20", .Script = "<End><Backspace>1<Enter>", .Text = "21", .Position = 3},
      {.With = SETTINGS(s.NumericInput = true, s.RangeLow = 10, s.RangeHigh = 99),
       .Start = "20", .Script = "<Esc>", .Text = "20", .Position = 1, .Expected = escaped},
      {.With = SETTINGS(s.NumericInput = true), .Start = "", .Script = "-99999<Enter>",
       .Text = "-99999", .Position = 7},
      {.With = SETTINGS(s.RangeLow = 10, s.RangeHigh = 99), .Start = "20", .Script = "x<Enter>",
       .Text = "x20", .Position = 2},
  });
}

TEST_F(FieldEditorTest, ExitAndAbortKeys) {
  const Results byTab{.ExitedByKey = true, .ExitKey = '\t'};
  RunAll({
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = "\t\b"), .Start = "abc", .Script = "d<Tab>",
       .Text = "abc", .Position = 2, .Expected = byTab},
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = "\t\b", s.KeepOnKeyExit = true),
       .Start = "abc   x", .Width = 6, .Script = "<Tab>", .Text = "abc", .Position = 1, .Expected = byTab},
      // An exit key that is a control key does nothing more, even Backspace.
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = "\t\b", s.KeepOnKeyExit = true), .Start = "abc",
       .Script = "<End><Backspace>", .Text = "abc", .Position = 4,
       .Expected = {.ExitedByKey = true, .ExitKey = '\b'}},
      // A printable exit key is typed as well, into the text the exit left.
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = ","), .Start = "ab", .Script = "<End>cd,", .Text = "ab,",
       .Position = 5, .Expected = {.ExitedByKey = true, .ExitKey = ','}},
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = ",", s.KeepOnKeyExit = true),
       .Start = "ab", .Script = "<End>c,",
       .Text = "abc,", .Position = 4, .Expected = {.ExitedByKey = true, .ExitKey = ','}},
      // Typed beyond the width, a printable exit key is not typed, although
      // the text the exit brings back is shorter than the width.
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = ","), .Start = "", .Width = 3, .Script = "abc,",
       .Text = "", .Position = 4, .Expected = {.ExitedByKey = true, .ExitKey = ','}, .FinalCells = "   "},
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = ",", s.KeepOnKeyExit = true), .Start = "", .Width = 3,
       .Script = "ab<Space>,", .Text = "ab", .Position = 4, .Expected = {.ExitedByKey = true, .ExitKey = ','},
       .FinalCells = "ab "},
      // Beyond the width, but a first key that clears the field puts the
      // cursor back on its first cell, so the exit key is typed there.
      {.With = SETTINGS(s.CursorAtEnd = true, s.ClearOnFirstKey = true, s.ExitKeysOn = true, s.ExitKeys = "x"),
       .Start = "abc", .Width = 3, .Script = "x", .Text = "x", .Position = 4,
       .Expected = {.ExitedByKey = true, .ExitKey = 'x'}, .FinalCells = "x  "},
      {.With = SETTINGS(s.CursorAtEnd = true, s.ClearOnFirstKey = true, s.ExitKeysOn = true, s.ExitKeys = "x",
                        s.KeepOnKeyExit = true),
       .Start = "abc", .Width = 3, .Script = "x", .Text = "x", .Position = 4,
       .Expected = {.ExitedByKey = true, .ExitKey = 'x'}, .FinalCells = "x  "},
      {.With = SETTINGS(s.ExitKeys = "\t"), .Start = "ab", .Script = "<Tab><Enter>",
       .Text = "ab", .Position = 1},
      {.Start = "abc", .Script = "<Up><Down><PgDn><Enter>", .Text = "abc", .Position = 1},
      {.With = SETTINGS(s.ArrowExit = true), .Start = "abc", .Script = "x<Down>", .Text = "abc", .Position = 2,
       .Expected = {.ExitedByExtKey = true, .ExtExitScan = Scan::Down}},
      {.With = SETTINGS(s.ArrowExit = true, s.KeepOnKeyExit = true), .Start = "abc", .Script = "x<Up>",
       .Text = "xabc", .Position = 2, .Expected = {.ExitedByExtKey = true, .ExtExitScan = Scan::Up}},
      {.With = SETTINGS(s.ArrowExit = true, s.ExtExitKeysOn = true, s.ExtExitKeys = {Scan::F1, Scan::Home}),
       .Start = "abc", .Script = "<End><Home>",
       .Text = "abc", .Position = 4, .Expected = {.ExitedByExtKey = true, .ExtExitScan = Scan::Home}},
      {.With = SETTINGS(s.ArrowExit = true, s.ExtExitKeysOn = true, s.ExtExitKeys = {Scan::F1, Scan::Home}),
       .Start = "abc", .Script = "<F1>",
       .Text = "abc", .Position = 1, .Expected = {.ExitedByExtKey = true, .ExtExitScan = 59}},
      {.With = SETTINGS(s.ExtExitKeysOn = true, s.ExtExitKeys = {Scan::F1}), .Start = "abc",
       .Script = "<F1><Enter>", .Text = "abc", .Position = 1},
      {.With = SETTINGS(s.AbortKeysOn = true, s.AbortKeys = {Scan::F1, Scan::Home}),
       .Start = "abc", .Script = "<End><Home><F1>",
       .Text = "", .Position = 1, .Expected = {.AbortScan = 59}, .FinalCells = std::string(10, ' ')},
      {.With = SETTINGS(s.AbortKeys = {Scan::F1}), .Start = "abc", .Script = "<F1><Enter>",
       .Text = "abc", .Position = 1},
      {.With = SETTINGS(s.FilterKeysOn = true, s.FilterKeys = "ab\r"), .Start = "", .Script = "abcab<Esc><Enter>",
       .Text = "abab", .Position = 5},
      // A filtered key is not the first key.
      {.With = SETTINGS(s.FilterKeysOn = true, s.FilterKeys = "x\r", s.ClearOnFirstKey = true), .Start = "hello",
       .Script = "yx<Enter>", .Text = "x", .Position = 2},
  });
}

TEST_F(FieldEditorTest, ScrolledView) {
  const std::string twelve = "abcdefghijkl";
  RunAll({
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "", .Width = 30, .Script = "abcdefghij<Enter>",
       .Text = "abcdefghij", .Position = 11, .EditCells = "bcdefghij" + Shades(1), .CursorColumn = FieldColumn + 9},
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "", .Width = 30, .Script = twelve + "<Enter>",
       .Text = twelve, .Position = 13, .EditCells = "defghijkl" + Shades(1) + " ", .CursorColumn = FieldColumn + 9,
       .FinalCells = "abcdefghij"},
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "", .Width = 30, .Script = twelve + "<Home><Enter>",
       .Text = twelve, .Position = 1, .EditCells = "abcdefghij", .CursorColumn = FieldColumn},
      // Left from the first cell moves the view back by one.
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "", .Width = 30, .Script = twelve + "<Left*10><Enter>",
       .Text = twelve, .Position = 3, .EditCells = "cdefghijkl", .CursorColumn = FieldColumn},
      // Backspace onto the view's second cell steps the view back by two.
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "", .Width = 30,
       .Script = twelve + "<Left*7><Backspace><Enter>", .Text = "abcdfghijkl", .Position = 5,
       .EditCells = "bcdfghijkl", .CursorColumn = FieldColumn + 3},
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "", .Width = 30,
       .Script = "abcdefghij<Left*7><Backspace><Enter>", .Text = "abdefghij", .Position = 3,
       .EditCells = "abdefghij" + Shades(1), .CursorColumn = FieldColumn + 2},
      {.With = SETTINGS(s.ViewWidth = 10), .Start = twelve, .Width = 30, .Script = "<End><Home><Del><Enter>",
       .Text = "bcdefghijkl", .Position = 1, .EditCells = "bcdefghijk"},
      {.With = SETTINGS(s.ViewWidth = 10), .Start = twelve, .Width = 30,
       .Script = "<End><Left*3><Ctrl-End><Enter>", .Text = "abcdefghi   ", .Position = 10,
       .EditCells = "defghi   " + Shades(1), .CursorColumn = FieldColumn + 6},
      {.With = SETTINGS(s.ViewWidth = 10, s.CursorAtEnd = true), .Start = "abcdefghijklmno", .Width = 30,
       .Script = "<Enter>", .Text = "abcdefghijklmno", .Position = 16, .EditCells = "ghijklmno" + Shades(1),
       .CursorColumn = FieldColumn + 9},
      // Left out of the view writes only the text from the cursor on. Here the
      // view's last cell is the screen's last: writing it would scroll the
      // window once more, so that cell keeps the blank of the earlier scroll.
      {.With = SETTINGS(s.ViewWidth = 2, s.CursorAtEnd = true, s.InsertMode = false), .Start = "35", .Width = 3,
       .Column = 79, .Row = 25, .Script = "<Backspace><Left><Enter>", .Text = "3", .Position = 1,
       .EditCells = "3 ", .CursorColumn = 79},
      // A view as wide as the field or wider does not scroll.
      {.With = SETTINGS(s.ViewWidth = 12), .Start = "", .Width = 5, .Script = "abcdefg<Enter>",
       .Text = "abcde", .Position = 6, .EditCells = "abcde" + Shades(7), .CursorColumn = FieldColumn + 5,
       .FinalCells = "abcde       "},
  });
}

// The field starts at column 5 of row 3 and is 10 cells wide: 5..14.
TEST_F(FieldEditorTest, AClickInTheFieldPlacesTheCursorAndElsewhereIsEnter) {
  RunAll({
      {.Start = "abcdef", .Script = "<Click@7,3>X<Enter>", .Text = "abXcdef", .Position = 4},
      {.Start = "abcdef", .Script = "<Click@5,3><Del><Enter>", .Text = "bcdef", .Position = 1},
      // Past the text, and on the field's last cell: the end of the text.
      {.Start = "abc", .Script = "<Click@12,3>Z<Enter>", .Text = "abcZ", .Position = 5},
      {.Start = "abc", .Script = "<Home><Click@14,3><Enter>", .Text = "abc", .Position = 4},
      // Beside the field, above it, below it: the edit ends as Enter would.
      {.Start = "abc", .Script = "<Home>x<Click@15,3>", .Text = "xabc", .Position = 2},
      {.Start = "abc", .Script = "<Click@4,3>", .Text = "abc", .Position = 1},
      {.Start = "abc", .Script = "<Click@7,2>", .Text = "abc", .Position = 1},
      {.Start = "abc", .Script = "q<Click@70,25>", .Text = "qabc", .Position = 2},
      // Esc then still brings back the text from before the edit; a click
      // ends it with what was typed, as Enter does.
      {.With = SETTINGS(s.EscapeClears = true), .Start = "abc", .Script = "d<Click@1,1>", .Text = "dabc",
       .Position = 2},
      // The wheel does nothing, in the field or outside it.
      {.Start = "abc", .Script = "<WheelUp@6,3><WheelDown@40,20>x<Enter>", .Text = "xabc", .Position = 2},
      // A first key's clear is for a printable key only: a click is a move.
      {.With = SETTINGS(s.ClearOnFirstKey = true), .Start = "abc", .Script = "<Click@5,3>x<Enter>",
       .Text = "xabc", .Position = 2},
      // In a scrolled view the cell shows the character under it.
      {.With = SETTINGS(s.ViewWidth = 4, s.CursorAtEnd = true), .Start = "abcdefgh", .Width = 30,
       .Script = "<Click@6,3>X<Enter>", .Text = "abcdefXgh", .Position = 8, .EditCells = "fXgh"},
      {.With = SETTINGS(s.ViewWidth = 4, s.CursorAtEnd = true), .Start = "abcdefgh", .Width = 30,
       .Script = "<Click@9,3>", .Text = "abcdefgh", .Position = 9},
  });
}

TEST_F(FieldEditorTest, AClickThatEndsTheEditIsReadAgainByTheScreenAroundIt) {
  backend.Load(KeyScript({"a", "Click@30,10", "b"}));
  std::string text;
  ConsoleGoto(FieldColumn, FieldRow);
  EditField(FieldColumn, FieldRow, text, 10);
  EXPECT_EQ(text, "a");
  // The next read that takes the mouse gets the same click; a read that
  // does not, or a pop-up closing, drops it.
  ConsoleWindow(11, 6, 60, 20);
  ASSERT_EQ(ConsoleReadKey(KeyRead::TakesMouse), Key::ExtendedPrefix);
  EXPECT_TRUE(ConsoleMouseNext());
  EXPECT_EQ(ConsoleReadKey(), Scan::MouseClick);
  EXPECT_EQ(ConsoleClickX(), 20);
  EXPECT_EQ(ConsoleClickY(), 5);
  ConsoleRepeatClick();
  EXPECT_EQ(ConsoleReadKey(), 'b');
  backend.Load(KeyScript({"Click@1,1", "c"}));
  ConsoleRepeatClick();
  ConsoleDropClick();
  EXPECT_EQ(ConsoleReadKey(KeyRead::TakesMouse), Key::ExtendedPrefix);
  EXPECT_EQ(ConsoleReadKey(), Scan::MouseClick);
  EXPECT_EQ(ConsoleClickX(), -9) << "left of the window";
  EXPECT_EQ(ConsoleReadKey(KeyRead::TakesMouse), 'c');
}

TEST_F(FieldEditorTest, ColourCodesAtTheEnd) {
  // The plain exit redraw shows the codes as characters, so it cuts the text
  // to the field's cells by its characters.
  Run({.Start = "%141%ABCDEFGHIJKL", .Script = "<Enter>", .Text = "%141%ABCDEFGHIJKL", .Position = 1,
       .FinalCells = "%141%ABCDE"});
  EXPECT_EQ(RowText(FieldRow, FieldColumn + 10, 80), std::string(66, ' '));
  Run({.With = SETTINGS(s.ColorCodesOnExit = true), .Start = "A%141%B", .Script = "<Enter>",
       .Text = "A%141%B", .Position = 1});
  EXPECT_EQ(RowText(FieldRow, FieldColumn, FieldColumn + 10), "AB" + std::string(9, ' '));
  EXPECT_EQ(AttrAt(FieldColumn, FieldRow), ExitAttr);
  EXPECT_EQ(AttrAt(FieldColumn + 1, FieldRow), 0x1E);  // yellow on blue
  EXPECT_EQ(AttrAt(FieldColumn + 9, FieldRow), 0x1E);  // padding after the code
}

// Colour codes make a text longer than its field. Whatever the text holds,
// the field's cells are all that is drawn, while it is edited and after.
TEST_F(FieldEditorTest, FieldDisplayNeverWritesPastTheLastCell) {
  const std::string fifty(50, 'x');
  const struct {
    bool ColourExit;
    std::string Start;
    int Width;
    std::string Script;
    std::string Text;
    std::string EditCells;
    std::string FinalCells;
  } cases[] = {
      {false, "Hans", 10, "<End><Ctrl-P>014<Enter><Enter>", "Hans%014%", "Hans%014%" + Shades(1), "Hans%014% "},
      {true, "Hans", 10, "<End><Ctrl-P>014<Enter><Enter>", "Hans%014%", "Hans%014%" + Shades(1), "Hans      "},
      {false, "%141%ab%020%cd", 6, "<Enter>", "%141%ab%020%cd", "%141%a", "%141%a"},
      {true, "%141%ab%020%cd", 6, "<Enter>", "%141%ab%020%cd", "%141%a", "abcd  "},
      {false, "abcdef%150%", 6, "<Enter>", "abcdef%150%", "abcdef", "abcdef"},
      {true, "abcdef%150%", 6, "<Enter>", "abcdef%150%", "abcdef", "abcdef"},
      {false, "", 50, fifty + "<Ctrl-P>014<Enter><Enter>", fifty + "%014%", fifty, fifty},
      {true, "", 50, fifty + "<Ctrl-P>014<Enter><Enter>", fifty + "%014%", fifty, fifty},
      // Control characters show as their glyphs, one cell each.
      {false, "a\nb\rc\bd\a", 10, "<End>e<Enter>", "a\nb\rc\bd\ae", "a\nb\rc\bd\ae" + Shades(1),
       "a\nb\rc\bd\ae "},
      {true, "\r%141%\n", 3, "<Enter>", "\r%141%\n", "\r%1", "\r\n "},
      // Edits with the cursor past the field or the text running past it.
      {false, fifty + "%014%", 50, "<End><Backspace><Enter>", fifty + "%014", fifty, fifty},
      {false, "ab%014%cd", 6, "<Home><Right><Ctrl-End><Enter>", "a        ", "a     ", "a     "},
      {false, "ab%014%cd", 6, "<Home>z<Enter>", "zab%014%c", "zab%01", "zab%01"},
      {false, "ab%014%cd", 6, "<Home><Del><Enter>", "b%014%cd", "b%014%", "b%014%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("start '" + c.Start + "', width " + std::to_string(c.Width) + ", keys " + c.Script +
                 (c.ColourExit ? ", ColorCodesOnExit" : ""));
    backend = HeadlessConsole();
    SetUp();
    EditorSettings.ColorCodesOnExit = c.ColourExit;
    FillScreenPattern();
    const std::string before = ScreenBytes();
    const int last = FieldColumn + c.Width - 1;
    auto outsideTheField = [&] { return ScreenDifferenceOutside(before, FieldColumn, FieldRow, c.Width); };
    const auto keys = ScriptKeys(c.Script);
    backend.Load(KeyScript(keys));
    std::string editCells, editDifference = "never looked";
    backend.OnKeyRead = [&](size_t index) {
      if (index + 1 != keys.size()) return;
      editCells = RowText(FieldRow, FieldColumn, last);
      editDifference = outsideTheField();
    };
    std::string text = c.Start;
    EditField(FieldColumn, FieldRow, text, static_cast<uint8_t>(c.Width));
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(editCells, c.EditCells);
    EXPECT_EQ(editDifference, "");
    EXPECT_EQ(RowText(FieldRow, FieldColumn, last), c.FinalCells);
    EXPECT_EQ(outsideTheField(), "");
  }
}

// The exit brings back the text as it was, shorter than where the cursor
// stood: the exit key is typed at the start of that text and its shift of
// the rest stays inside the field.
TEST_F(FieldEditorTest, APrintableExitKeyTypedIntoTheBroughtBackTextStaysInTheField) {
  EditorSettings.ExitKeysOn = true;
  EditorSettings.ExitKeys = " ";
  FillScreenPattern();
  const std::string before = ScreenBytes();
  backend.Load(KeyScript(ScriptKeys("?M<Space>")));
  std::string text;
  EditField(FieldColumn, FieldRow, text, 10);
  EXPECT_EQ(text, " ");
  EXPECT_EQ(ScreenDifferenceOutside(before, FieldColumn, FieldRow, 10), "");
}

TEST_F(FieldEditorTest, CtrlPInsertsTheColourCode) {
  RunAll({
      {.Start = "abc", .Script = "<Home><Ctrl-P><Enter><Enter>", .Text = "%070%abc", .Position = 6},
      {.Start = "abc", .Script = "<End><Ctrl-P>14<Enter><Enter>", .Text = "abc%140%", .Position = 9},
      {.Start = "abc", .Script = "<Ctrl-P><Esc>x<Enter>", .Text = "xabc", .Position = 2},
      {.Start = "abc", .Script = "<Ctrl-P><Del*2><Enter><Enter>", .Text = "%0%abc", .Position = 4},
      {.Start = "abc", .Width = 3, .Script = "<End><Left><Ctrl-P><Enter><Enter>", .Text = "abc", .Position = 3},
      // The prompt's own Ins changes nothing out here: still insert mode.
      {.Start = "abc", .Script = "<Ctrl-P><Ins><Enter>x<Enter>", .Text = "%070%xabc", .Position = 7},
      // A code makes the text longer than the field; the field shows what fits.
      {.Start = "abcdefgh", .Script = "<Home><Right><Ctrl-P><Enter><Enter>", .Text = "a%070%bcdefgh",
       .Position = 7, .EditCells = "a%070%bcde   ", .CursorColumn = FieldColumn + 6},
      // A code inside a scrolled view is typed past like any characters.
      {.With = SETTINGS(s.ViewWidth = 10), .Start = "abcdefghi", .Width = 30,
       .Script = "<End><Ctrl-P><Enter><Enter>", .Text = "abcdefghi%070%", .Position = 15,
       .EditCells = "fghi%070%" + Shades(1), .CursorColumn = FieldColumn + 9},
      // A hot-key handler that writes InsertMode does not change the edit's
      // mode, so after the prompt the cursor still shows insert, and x inserts.
      {.With = SETTINGS(s.HotKeysOn = true, s.HotKeys = "h",
                        s.HotKeyHandler = [](char) { EditorSettings.InsertMode = false; }),
       .Start = "ab", .Script = "h<Ctrl-P><Enter>x<Enter>", .Text = "%070%xab", .Position = 7,
       .CursorShape = Shape::Insert},
      // Esc in the prompt is not an Esc of this edit.
      {.With = SETTINGS(s.ExitKeysOn = true, s.ExitKeys = "\t\b", s.KeepOnKeyExit = true), .Start = "abc",
       .Script = "<Ctrl-P><Esc><Tab>",
       .Text = "abc", .Position = 1, .Expected = {.ExitedByKey = true, .ExitKey = '\t'}},
  });
}

TEST_F(FieldEditorTest, ColoursAndCursorAroundTheEdit) {
  ConsoleWindow(10, 5, 70, 20);
  ConsoleGoto(7, 4);
  Console.CurrentAttr = 0x4E;
  backend.Load(KeyScript(ScriptKeys("ab<Ins>c<Enter>")));
  std::vector<uint8_t> attrs;
  std::vector<bool> inserting;
  backend.OnKeyRead = [&](size_t) {
    attrs.push_back(Console.CurrentAttr);
    inserting.push_back(CursorTypeInsert(Console.Cursor));
  };
  SetCursorVisible(false);
  std::string text = "xy";
  EditHere(text, 6);
  EXPECT_EQ(text, "abcy");
  EXPECT_EQ(attrs, std::vector<uint8_t>(5, EditAttr));
  EXPECT_EQ(inserting, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(RowText(8, 16, 22), "abcy   ");
  for (int col = 16; col <= 21; ++col) EXPECT_EQ(AttrAt(col, 8), ExitAttr) << col;
  EXPECT_EQ(AttrAt(22, 8), 7);
  EXPECT_EQ(ConsoleWhereX(), 7);
  EXPECT_EQ(ConsoleWhereY(), 4);
  EXPECT_EQ(Console.CurrentAttr, 0x4E);
  EXPECT_TRUE(CursorTypeHidden(Console.Cursor));
  EXPECT_TRUE(EditorSettings.InsertMode) << "Ins during the edit must not outlive it";
}

TEST_F(FieldEditorTest, CtrlPGivesBackTheScreenAndGoesOnInTheCallersWindow) {
  for (int i = 0; i < ScreenCellCount; ++i) Console.Cells[i] = {static_cast<uint8_t>('A' + i % 26), 0x70};
  const std::vector<ScreenCell> before(std::begin(Console.Cells), std::end(Console.Cells));
  ConsoleWindow(20, 10, 60, 20);
  backend.Load(KeyScript(ScriptKeys("ab<Ctrl-P>1<Enter>c")));
  backend.Load(KeyScript({"Enter"}));
  std::string fieldCells;
  int cursorColumn = 0, cursorRow = 0;
  backend.OnKeyRead = [&](size_t index) {
    if (index != 6) return;
    fieldCells = RowText(13, 22, 32);
    cursorColumn = Console.Window.Left + Console.CursorX - 1;
    cursorRow = Console.Window.Top + Console.CursorY - 1;
  };
  std::string text;
  EditField(3, 4, text, 10);  // screen column 22, row 13: under the prompt
  EXPECT_EQ(text, "ab%170%c");
  EXPECT_EQ(fieldCells, "ab%170%c" + Shades(2) + static_cast<char>(before[12 * 80 + 31].Ch));
  EXPECT_EQ(cursorColumn, 30);
  EXPECT_EQ(cursorRow, 13);
  EXPECT_EQ(ConsoleGetWindow(), (WindowRect{20, 10, 60, 20}));
  // The plain exit redraw keeps to the field's ten cells. Everything else is
  // as it was, the prompt's place included.
  EXPECT_EQ(RowText(13, 22, 32), "ab%170%c" + std::string(2, ' ') + static_cast<char>(before[12 * 80 + 31].Ch));
  for (int row = 1; row <= ScreenRows; ++row)
    for (int col = 1; col <= ScreenColumns; ++col) {
      if (row == 13 && col >= 22 && col <= 31) continue;
      const ScreenCell& was = before[(row - 1) * ScreenColumns + (col - 1)];
      ASSERT_EQ(CellAt(col, row).Ch, was.Ch) << col << "," << row;
      ASSERT_EQ(CellAt(col, row).Attr, was.Attr) << col << "," << row;
    }
}

TEST_F(FieldEditorTest, CursorIsShownOnlyInsideEditHere) {
  EditorSettings.InsertMode = false;
  backend.Load(KeyScript(ScriptKeys("<Ctrl-P><Enter><Ins><Enter>")));
  std::vector<CursorType> cursors;
  backend.OnKeyRead = [&](size_t) { cursors.push_back(Console.Cursor); };
  SetCursorVisible(false);
  std::string text;
  EditHere(text, 10);
  const CursorType normal{6, 7}, insert{8, 7};
  // Outer field, prompt field, outer field again after the prompt, then after Ins.
  EXPECT_EQ(cursors, (std::vector<CursorType>{normal, normal, normal, insert}));
  EXPECT_TRUE(CursorTypeHidden(Console.Cursor));
  EXPECT_FALSE(ToolkitSettings.CursorVisible);
}

TEST_F(FieldEditorTest, OneShotSettingsAndResultsAcrossEdits) {
  auto& s = EditorSettings;
  s.FilterKeysOn = true;
  s.FilterKeys = "\r\x1b";
  s.ExitKeysOn = true;
  s.ExitKeys = "\t";
  s.HotKeysOn = true;
  s.HotKeys = "#";
  s.HotKeyHandler = [](char) {};
  backend.Load(KeyScript(ScriptKeys("<Tab>")));
  std::string text = "abc";
  EditField(1, 1, text, 10);
  EXPECT_FALSE(s.FilterKeysOn);
  EXPECT_FALSE(s.ExitKeysOn);
  EXPECT_FALSE(s.HotKeysOn);
  EXPECT_TRUE(s.ExitedByKey);

  // The next edit runs without them; ExitedByKey stays until a caller clears it.
  backend.Load(KeyScript(ScriptKeys("x#<Tab><Esc>")));
  EditField(1, 1, text, 10);
  EXPECT_EQ(text, "abc");
  EXPECT_TRUE(s.Escaped);
  EXPECT_TRUE(s.ExitedByKey);
  backend.Load(KeyScript(ScriptKeys("#<Enter>")));
  EditField(1, 1, text, 10);
  EXPECT_EQ(text, "#abc");
  EXPECT_FALSE(s.Escaped) << "every edit starts with Escaped cleared";
  EXPECT_EQ(s.FilterKeys, "\r\x1b") << "the key sets themselves are persistent";
}

std::string hotKeysSeen;
void RecordHotKey(char key) {
  hotKeysSeen += key;
  EditorSettings.NumericInput = true;
  EditorSettings.RangeLow = 1;
  EditorSettings.RangeHigh = 5;
}

TEST_F(FieldEditorTest, HotKeysGoToTheHandlerAndLeaveTheEditRunning) {
  hotKeysSeen.clear();
  auto& s = EditorSettings;
  s.HotKeysOn = true;
  s.HotKeys = "#!";
  s.HotKeyHandler = RecordHotKey;
  s.ClearOnFirstKey = true;
  backend.Load(KeyScript(ScriptKeys("#x!y7<Enter>")));
  std::string text = "hello";
  EditField(1, 1, text, 10);
  EXPECT_EQ(hotKeysSeen, "#!");
  // The hot key was not the first key, so x still cleared the field, and the
  // handler's NumericInput did not stop the letters. The range check reads
  // NumericInput itself, though: "xy7" is 0, below 1, so "hello" came back.
  EXPECT_EQ(text, "hello");

  // The next edit takes NumericInput from the start.
  backend.Load(KeyScript(ScriptKeys("x5<Enter>")));
  EditField(1, 1, text, 10);
  EXPECT_EQ(text, "5");
}

TEST_F(FieldEditorTest, CtrlPNestsNoDeeperThanTheBound) {
  // A held Ctrl-P: the bound stops the prompts, and one Enter per open
  // prompt plus one for the field ends everything.
  backend.Load(KeyScript(ScriptKeys("<Ctrl-P*40>")));
  backend.Load(KeyScript(std::vector<std::string>(MaxColorPromptDepth + 1, "Enter")));
  int deepest = 0;
  backend.OnKeyRead = [&](size_t) { deepest = std::max(deepest, OpenColorPrompts()); };
  const std::string screen = RowText(11) + RowText(12) + RowText(13) + RowText(14) + RowText(15) + RowText(16);
  std::string text = "x";
  EditField(FieldColumn, FieldRow, text, 10);
  EXPECT_EQ(deepest, MaxColorPromptDepth);
  EXPECT_EQ(backend.KeysLeft(), 0u);
  EXPECT_EQ(OpenColorPrompts(), 0);
  // Each prompt's field took the code of the prompt above it before its "070".
  std::string sequence = "070";
  for (int depth = MaxColorPromptDepth - 1; depth >= 1; --depth) sequence = "%" + sequence + "%070";
  EXPECT_EQ(text, "%" + sequence + "%x");
  EXPECT_EQ(RowText(11) + RowText(12) + RowText(13) + RowText(14) + RowText(15) + RowText(16), screen);
}

TEST_F(FieldEditorTest, CtrlPGivesBackTheWholeSettingsRecordWhenAKeyReadFails) {
  auto& s = EditorSettings;
  s.ExitKeysOn = true, s.ExitKeys = "\t", s.ViewWidth = 20, s.InsertMode = false, s.ExitedByKey = true;
  // Two prompts deep, the keys run out: the read throws through both.
  backend.Load(KeyScript(ScriptKeys("a<Ctrl-P><Ctrl-P>1")));
  EditorSettingsRecord beforeCtrlP;
  backend.OnKeyRead = [&](size_t index) {
    if (index == 1) beforeCtrlP = EditorSettings;
  };
  std::string text;
  EXPECT_THROW(EditField(FieldColumn, FieldRow, text, 10), KeyScriptExhausted);
  EXPECT_TRUE(EditorSettings == beforeCtrlP);
  EXPECT_EQ(OpenColorPrompts(), 0);
  EXPECT_EQ(ActiveFieldView(), nullptr);
}

// Whatever the source of the sequence does to the record, the edit that
// asked goes on with its own settings and results.
TEST_F(FieldEditorTest, CtrlPKeepsTheEditsSettingsWhateverTheSourceDoes) {
  SetColorSequenceSource([] {
    auto& s = EditorSettings;
    s.ExitKeysOn = false, s.Escaped = true, s.ExitKey = 'q';
    return std::string("123");
  });
  auto& s = EditorSettings;
  s.ExitKeysOn = true, s.ExitKeys = "\t";
  backend.Load(KeyScript(ScriptKeys("<Ctrl-P>x<Tab>")));
  s.KeepOnKeyExit = true;
  std::string text;
  EXPECT_NO_THROW(EditField(FieldColumn, FieldRow, text, 10)) << "Tab must still end the edit";
  InstallColorPrompt();
  EXPECT_EQ(text, "%123%x");
  EXPECT_EQ(CurrentResults(), (Results{.ExitedByKey = true, .ExitKey = '\t'}));
}

// Random settings that still let Enter end every edit.
void RandomSettings(std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto flag = [&] { return pick(2) == 1; };
  auto keySet = [&](int most, std::string_view pool) {
    std::string set;
    for (int n = pick(most + 1); n > 0; --n) set += pool[pick(static_cast<int>(pool.size()))];
    return set;
  };
  const std::string_view ordinary = "abcxyz019-./:\\ #,\t\b\x1b\x10";
  const std::string_view scans = "\x3b\x3c\x47\x48\x49\x4b\x4d\x4f\x50\x51\x52\x53\x73\x74\x75";
  auto& s = EditorSettings;
  s.InsertMode = flag();
  s.UpCaseInput = flag();
  s.NumericInput = pick(4) == 0;
  s.DigitPunctInput = pick(4) == 0;
  s.AllowedChars = pick(4) == 0 ? keySet(6, ordinary) : "";
  s.ViewWidth = static_cast<uint8_t>(pick(3) == 0 ? 1 + pick(40) : 0);
  s.CursorAtEnd = flag();
  s.ClearOnFirstKey = flag();
  s.WordDelimiters = pick(4) == 0 ? keySet(3, ordinary) : " .\\";
  s.EscapeToZero = pick(4) == 0;
  s.EscapeClears = pick(4) == 0;
  s.EscapeKeeps = flag();
  s.PathInput = flag();
  s.PathBackslash = flag();
  if (flag()) {
    s.RangeLow = pick(21) - 10;
    s.RangeHigh = pick(2000) - 10;
  }
  s.ColorCodesOnExit = flag();
  s.KeepOnKeyExit = flag();
  s.FilterKeysOn = pick(4) == 0;
  s.FilterKeys = keySet(8, ordinary) + "\r";
  s.ExitKeysOn = flag();
  s.ExitKeys = keySet(3, ordinary);
  s.HotKeysOn = flag();
  s.HotKeys = keySet(3, "#,xz\t");
  s.HotKeyHandler = [](char) { EditorSettings.InsertMode = !EditorSettings.InsertMode; };
  s.ArrowExit = pick(4) == 0;
  s.ExtExitKeysOn = flag();
  s.ExtExitKeys = keySet(2, scans);
  s.AbortKeysOn = flag();
  s.AbortKeys = keySet(2, scans);
}

// fieldRow: the screen row of the field, where half the clicks land.
std::vector<std::string> RandomScript(std::mt19937& rng, int length, int fieldRow) {
  static const std::vector<std::string> names = {
      "a", "b", "z", "0", "5", "9", "-", ".", "\\", "Space", "#", ",", "Tab", "Enter", "Esc", "Backspace",
      "Ctrl-P", "Ctrl-P", "Ctrl-P", "Home", "End", "Left", "Right", "Up", "Down", "Ins", "Del",
      "Ctrl-Left", "Ctrl-Right", "Ctrl-End", "F1", "F2", "PgUp", "#200", "#7"};
  std::vector<std::string> script;
  for (int i = 0; i < length; ++i) {
    if (rng() % 30 != 0) {
      script.push_back(names[rng() % names.size()]);
      continue;
    }
    const int row = rng() % 2 ? fieldRow : 1 + static_cast<int>(rng() % ScreenRows);
    const char* kind = rng() % 4 ? "Click@" : "WheelUp@";
    script.push_back(kind + std::to_string(1 + rng() % ScreenColumns) + "," + std::to_string(row));
  }
  return script;
}

TEST_F(FieldEditorTest, InvariantsHoldUnderRandomKeysAndSettings) {
  std::mt19937 rng(20261222);
  constexpr WindowRect window{3, 2, 78, 23};
  for (int round = 0; round < 400; ++round) {
    backend = HeadlessConsole();
    SetUp();
    for (int i = 0; i < ScreenCellCount; ++i) Console.Cells[i] = {static_cast<uint8_t>('A' + i % 26), 0x70};
    const std::vector<ScreenCell> before(std::begin(Console.Cells), std::end(Console.Cells));
    RandomSettings(rng);
    const int width = 1 + static_cast<int>(rng() % 80);
    const int column = 1 + static_cast<int>(rng() % 76);
    const int row = 1 + static_cast<int>(rng() % 22);
    std::string text(rng() % 40, 'q');
    if (rng() % 8 == 0) text = std::string(255, 'w');
    const auto script = RandomScript(rng, 80, 2 + row - 1);
    backend.Load(KeyScript(script));
    backend.Load(KeyScript(std::vector<std::string>(MaxColorPromptDepth + 1, "Enter")));

    std::string failure;
    auto outsideWindowTouched = [&] {
      for (int r = 1; r <= ScreenRows; ++r)
        for (int c = 1; c <= ScreenColumns; ++c) {
          const bool inside = c >= window.Left && c <= window.Right && r >= window.Top && r <= window.Bottom;
          const ScreenCell& was = before[(r - 1) * ScreenColumns + (c - 1)];
          if (!inside && (CellAt(c, r).Ch != was.Ch || CellAt(c, r).Attr != was.Attr)) return true;
        }
      return false;
    };
    // A field with room to spare in its row draws in its own cells only,
    // whatever its text holds (the colour prompt draws elsewhere while open).
    const int fieldCells = EditorSettings.ViewWidth != 0 ? EditorSettings.ViewWidth : width;
    const int fieldLeft = window.Left + column - 1, fieldRow = window.Top + row - 1;
    const bool fieldFits = fieldLeft + fieldCells - 1 < window.Right;
    auto outsideFieldTouched = [&] {
      if (!fieldFits || OpenColorPrompts() > 0) return false;
      for (int r = 1; r <= ScreenRows; ++r)
        for (int c = 1; c <= ScreenColumns; ++c) {
          const bool inside = r == fieldRow && c >= fieldLeft && c < fieldLeft + fieldCells;
          const ScreenCell& was = before[(r - 1) * ScreenColumns + (c - 1)];
          if (!inside && (CellAt(c, r).Ch != was.Ch || CellAt(c, r).Attr != was.Attr)) return true;
        }
      return false;
    };
    backend.OnKeyRead = [&](size_t index) {
      if (!failure.empty()) return;
      const FieldView* view = ActiveFieldView();
      std::ostringstream out;
      if (!view) out << "no edit in progress";
      else if (view->Text->size() > 255) out << "text of " << view->Text->size();
      else if (view->Position < 1 || view->Position > static_cast<int>(view->Text->size()) + 1)
        out << "position " << view->Position << " in a text of " << view->Text->size();
      else if (OpenColorPrompts() > MaxColorPromptDepth) out << OpenColorPrompts() << " prompts";
      else if (outsideWindowTouched()) out << "a cell outside the window changed";
      else if (outsideFieldTouched()) out << "a cell outside the field changed";
      if (!out.str().empty()) failure = out.str() + " before key " + std::to_string(index);
    };

    std::ostringstream input;
    input << "round " << round << ", width " << width << ", origin " << column << "," << row << ", keys";
    for (const auto& k : script) input << " " << k;
    SCOPED_TRACE(input.str());

    ConsoleWindow(window.Left, window.Top, window.Right, window.Bottom);
    ASSERT_NO_THROW(EditField(static_cast<uint8_t>(column), static_cast<uint8_t>(row), text,
                              static_cast<uint8_t>(width)))
        << "the edit did not end on its Enters";
    ASSERT_EQ(failure, "");
    ASSERT_LE(text.size(), 255u);
    ASSERT_FALSE(outsideWindowTouched());
    ASSERT_FALSE(outsideFieldTouched());
    ASSERT_EQ(ConsoleGetWindow(), window);
    ASSERT_EQ(ActiveFieldView(), nullptr);
  }
}

}  // namespace
