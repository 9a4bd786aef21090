// The Personal and BBS Information forms: layout, bar moves, leaving, edits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/applicant.h"
#include "app/application_file.h"
#include "app/row_form.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/screen_fixture.h"
#include "support/screen_helpers.h"
#include "toolkit/field_editor.h"
#include "toolkit/settings.h"

namespace {

// Serves two checks: the backdrop behind the forms and the filler in the unused cells of a field
// being edited.
constexpr uint8_t Shade = 176;
constexpr uint8_t LabelAttr = 0x07;
// An attribute is foreground + 16 * background, so 0x1F is 15 on 1 and 0x03 is 3 on 0. These are
// the same pairs that the tests expect to find in EditorSettings.
constexpr uint8_t BarAttr = 0x1F;
constexpr uint8_t FieldAttr = 0x03;
constexpr uint8_t HelpAttr = 0x0E;

class RowFormTest : public ScreenTest {
 protected:
  void Run(KeyScript& script, void (*form)()) { RunScreen(script, form); }
};

// What differs between the two forms, so that one test body can run on both.
struct FormCase {
  const char* Name;
  void (*Run)();
  int FrameTop, FrameBottom;
  std::string Title;
  std::vector<std::string> Labels;
  std::string FirstHelp;
  std::string ContinueHelp;
  // Whether stored values are drawn when the form opens. When false, the field cells start blank
  // although the record holds text.
  bool ShowsValues;
  // A pointer to member, applied as Applicant.*f.FirstField, which lets shared code set and read
  // the first field of either form.
  std::string ApplicantRecord::*FirstField;
  std::string FirstFileLabel;  // the field's line in the application file
};

// The Personal form must stay first, because tests that run EditPersonalForm take their
// expectations from kForms[0]. Its seven rows lie at 11 to 17 in a frame from 9 to 19, and the ten
// BBS rows at 9 to 18 in a frame from 7 to 20.
const FormCase kForms[] = {
    {"Personal", EditPersonalForm, 9, 19, "Personal Information",
     {"Your Full Name       :", "Street Address       :", "City, State          :",
      "Zip Code             :", "Birthday [optional]  :", "Voice Phone Number   :",
      "Continue             :"},
     "Please Enter Your Full Name.            ", "Press [ENTER] To continue               ", true,
     &ApplicantRecord::FullName, "Your Name    - "},
    {"Bbs", EditBbsForm, 7, 20, "BBS Information",
     {"BBS Name             :", "BBS Phone Number #1  :", "Modem Type       #1  :",
      "BBS Phone Number #2  :", "Modem Type       #2  :", "BBS Software/Version :",
      "BBS Start Date       :", "Fido Net Node Number :", "Internet Address     :",
      "Continue             :"},
     "Please Enter Your BBS Name              ", "Continue             :", false,
     &ApplicantRecord::BbsName, "BBS Name     - "},
};

// Pads to the full 80 columns, so leftovers of a longer previous help text would be noticed. The
// text must not exceed 80 characters, or the unsigned subtraction wraps.
std::string HelpRow(const std::string& help) { return help + std::string(80 - help.size(), ' '); }

// Screen row of form row r (1-based).
int ScreenRowOf(const FormCase& f, int r) { return f.FrameTop + 1 + r; }

// Checks the rows without the bar as well, so a bar left behind on the previous row fails. The 22
// columns from 4 to 25 are exactly the width of a label.
void ExpectBarOn(const FormCase& f, int current) {
  for (int r = 1; r <= static_cast<int>(f.Labels.size()); ++r) {
    const int row = ScreenRowOf(f, r);
    EXPECT_EQ(RowText(row, 4, 25), f.Labels[r - 1]) << "row " << r;
    const uint8_t want = r == current ? BarAttr : LabelAttr;
    for (int column = 4; column <= 25; ++column)
      ASSERT_EQ(AttrAt(column, row), want) << "form row " << r << " column " << column;
  }
}

TEST_F(RowFormTest, FormsOpenMoveTheBarWithWrapAndLeaveOnContinue) {
  for (const FormCase& f : kForms) {
    SCOPED_TRACE(f.Name);
    Fresh();
    // Set before the form runs, so the checks can tell a form that draws stored values from one
    // that leaves them off the screen. The value must survive in both cases.
    Applicant.*f.FirstField = "Prefilled";
    const int n = static_cast<int>(f.Labels.size());
    KeyScript script;
    script
        .Check([&] {
          EXPECT_EQ(CharAt(2, f.FrameTop), 213);
          EXPECT_EQ(CharAt(78, f.FrameBottom), 190);
          EXPECT_EQ(RowText(f.FrameTop, 6, 5 + static_cast<int>(f.Title.size())), f.Title);
          EXPECT_EQ(AttrAt(79, f.FrameTop + 1), 0x08);  // the shadow over the backdrop
          EXPECT_EQ(RowText(2, 2, 14), "Joinkit v1.30");
          ExpectBarOn(f, 1);
          EXPECT_EQ(RowText(25), HelpRow(f.FirstHelp));
          EXPECT_EQ(AttrAt(1, 25), HelpAttr);
          const int firstRow = ScreenRowOf(f, 1);
          if (f.ShowsValues) {
            EXPECT_EQ(RowText(firstRow, 27, 35), "Prefilled");
            EXPECT_EQ(AttrAt(27, firstRow), FieldAttr);
          } else {
            EXPECT_EQ(RowText(firstRow, 27, 76), std::string(50, ' '));
          }
          EXPECT_TRUE(CursorTypeHidden(Console.Cursor));
        })
        .Keys({"Up"})
        .Check([&] {
          // Up on the first row wraps to Continue, the last row, and the Down that follows wraps
          // back to the first.
          ExpectBarOn(f, n);
          EXPECT_EQ(RowText(25), HelpRow(f.ContinueHelp));
        })
        .Keys({"Down"})
        .Check([&] {
          ExpectBarOn(f, 1);
          EXPECT_EQ(RowText(25), HelpRow(f.FirstHelp));
        })
        .Keys({"Up", "Enter"});
    Run(script, f.Run);
    EXPECT_EQ(Applicant.*f.FirstField, "Prefilled");
    // The covered screen is back, shadow cells included; the help line stays.
    for (auto [column, row] : {std::pair{2, f.FrameTop}, {40, f.FrameTop + 3}, {79, f.FrameBottom}}) {
      EXPECT_EQ(CharAt(column, row), Shade) << column << "," << row;
      EXPECT_EQ(AttrAt(column, row), 0x07) << column << "," << row;
    }
    EXPECT_EQ(RowText(25), HelpRow(f.ContinueHelp));
    EXPECT_EQ(Console.Window, WindowRect{});
  }
}

// Esc is tried on the first row, on the third and on Continue, which Up reaches by wrapping.
TEST_F(RowFormTest, EscLeavesFromAnyRowWithoutEditing) {
  for (const auto& keys : std::vector<std::vector<std::string>>{
           {"Esc"}, {"Down", "Down", "Esc"}, {"Up", "Esc"}}) {
    Fresh();
    Applicant.ZipCode = "12345";
    KeyScript script;
    script.Keys(keys);
    Run(script, EditPersonalForm);
    EXPECT_EQ(Applicant.ZipCode, "12345");
  }
}

// Keys that do nothing still redraw the bar and the help line, and nothing
// else: marks scribbled on the screen show which cells were drawn again.
TEST_F(RowFormTest, IgnoredKeysRedrawOnlyTheBarAndTheHelpLine) {
  const FormCase& f = kForms[0];
  const int row = ScreenRowOf(f, 2);
  // Four marks lie on the current label and the help line, where a redraw must remove them. The
  // other two, on the next label and in the value field, must survive.
  auto scribble = [&] {
    CellAt(4, row).Ch = '?';
    CellAt(25, row).Attr = 0x4E;
    CellAt(1, 25).Ch = '?';
    CellAt(79, 25).Ch = '?';
    CellAt(4, row + 1).Ch = '?';
    CellAt(27, row).Ch = '?';
  };
  auto expectRedrawn = [&] {
    EXPECT_EQ(CharAt(4, row), 'S');
    EXPECT_EQ(AttrAt(25, row), BarAttr);
    EXPECT_EQ(RowText(25), HelpRow("Please Enter Your Street Address        "));
    EXPECT_EQ(CharAt(4, row + 1), '?');
    EXPECT_EQ(CharAt(27, row), '?');
    // Puts the marks back after each check, so every key in the list has to cause its own redraw
    // and can't pass on the work of the one before.
    scribble();
  };
  KeyScript script;
  script.Keys({"Down"}).Check(scribble);
  for (const char* key : {"Left", "Right", "Home", "End", "F1", "PgDn", "Tab", "a", "Space", "Backspace"})
    script.Keys({key}).Check(expectRedrawn);
  script.Keys({"Esc"});
  Run(script, EditPersonalForm);
  // The letter, Space and Backspace were pressed on this row, so an empty value shows that typing
  // doesn't open the editor; Enter does.
  EXPECT_EQ(Applicant.StreetAddress, "");
}

TEST_F(RowFormTest, EnterEditsTheRowInPlaceAndKeepsItCurrent) {
  const FormCase& f = kForms[0];
  const int row = ScreenRowOf(f, 2);
  // Builds a check for a given text. The text is captured by value because the parameter is gone
  // by the time the script runs the check.
  auto expectBarAgainWith = [&](const std::string& text) {
    return [&f, row, text] {
      ExpectBarOn(f, 2);
      EXPECT_EQ(RowText(row, 27, 76), text + std::string(50 - text.size(), ' '));
      for (int column = 27; column <= 76; ++column) ASSERT_EQ(AttrAt(column, row), FieldAttr);
      EXPECT_EQ(RowText(25), HelpRow("Please Enter Your Street Address        "));
      EXPECT_TRUE(CursorTypeHidden(Console.Cursor));
    };
  };
  KeyScript script;
  script.Keys({"Down", "Enter"})
      .Check([&] {
        // While a row is edited its label loses the bar and the closing colon becomes a '>' in its
        // own colour. The bar's attribute moves to the 50 field cells.
        EXPECT_EQ(RowText(row, 4, 25), "Street Address       >");
        EXPECT_EQ(AttrAt(4, row), LabelAttr);
        EXPECT_EQ(AttrAt(25, row), 0x09);
        EXPECT_EQ(RowText(row, 27, 76), std::string(50, static_cast<char>(Shade)));
        EXPECT_EQ(AttrAt(27, row), BarAttr);
        EXPECT_EQ(AttrAt(76, row), BarAttr);
        EXPECT_EQ(CharAt(77, row), ' ');
        EXPECT_FALSE(CursorTypeHidden(Console.Cursor));
        // The cursor position is relative to the current window, so the window's origin is added
        // and 1 taken off to get screen coordinates, both being 1-based.
        EXPECT_EQ(Console.Window.Left + ConsoleWhereX() - 1, 27);
        EXPECT_EQ(Console.Window.Top + ConsoleWhereY() - 1, row);
      })
      .Type("12 Elm")
      .Keys({"Enter"})
      .Check(expectBarAgainWith("12 Elm"))
      // The second edit starts from what the first left.
      .Keys({"Enter"})
      .Check([&] { EXPECT_EQ(RowText(row, 27, 33), "12 Elm\xB0"); })
      .Keys({"End"})
      .Type(" St")
      .Keys({"Enter"})
      .Check(expectBarAgainWith("12 Elm St"))
      // Esc inside the editor gives back the text from before that edit.
      .Keys({"Enter"})
      .Type("zzz")
      .Keys({"Esc"})
      .Check(expectBarAgainWith("12 Elm St"))
      .Keys({"Esc"});
  Run(script, EditPersonalForm);
  EXPECT_EQ(Applicant.StreetAddress, "12 Elm St");
  EXPECT_EQ(EditorSettings.EditForeground, 15);
  EXPECT_EQ(EditorSettings.EditBackground, 1);
  EXPECT_EQ(EditorSettings.ExitForeground, 3);
  EXPECT_EQ(EditorSettings.ExitBackground, 0);
}

// A click on a row is the moves that bring the bar there and Enter; in the
// field being edited it places the cursor, and on another row it ends the
// edit as Enter and then acts on that row.
TEST_F(RowFormTest, AClickOnARowEditsItAndOnContinueLeaves) {
  for (const FormCase& f : kForms) {
    SCOPED_TRACE(f.Name);
    Fresh();
    const int n = static_cast<int>(f.Labels.size());
    const int third = ScreenRowOf(f, 3);
    auto expectEditing = [&f](int r) {
      return [&f, r] {
        const int row = ScreenRowOf(f, r);
        EXPECT_EQ(CharAt(25, row), '>');
        EXPECT_EQ(AttrAt(4, row), LabelAttr);
        ASSERT_NE(ActiveFieldView(), nullptr);
        EXPECT_EQ(Console.Window.Top + ActiveFieldView()->OriginY - 1, row);
      };
    };
    KeyScript script;
    // Misses: left of the labels, right of the fields, above the rows, the
    // frame, the banner. The wheel moves the bar as Up and Down do.
    script.Keys({"Click@3,12", "Click@77,12", "Click@10," + std::to_string(ScreenRowOf(f, 0)),
                 "Click@2,12", "Click@10,3", "WheelDown@10,12", "WheelDown@10,12", "WheelUp@10,12"})
        .Check([&] { ExpectBarOn(f, 2); })
        .Keys({"Click@10," + std::to_string(third)})
        .Check(expectEditing(3))
        .Type("Town")
        .Keys({"Click@30," + std::to_string(third), "X"})
        // On the first row's field, past its text: this edit ends, that one begins.
        .Keys({"Click@60," + std::to_string(ScreenRowOf(f, 1))})
        .Check(expectEditing(1))
        .Type("A")
        // Beside everything: the edit ends as Enter, the bar stays.
        .Keys({"Click@40,2"})
        .Check([&] {
          ExpectBarOn(f, 1);
          EXPECT_EQ(ActiveFieldView(), nullptr);
          EXPECT_EQ(RowText(third, 27, 32), "TowXn ");
          EXPECT_EQ(AttrAt(27, third), FieldAttr);
        })
        // On the current row: Enter, which starts the edit at the text's start.
        .Keys({"Click@76," + std::to_string(ScreenRowOf(f, 1)), "B",
               "Click@4," + std::to_string(ScreenRowOf(f, n))});
    Run(script, f.Run);
    EXPECT_EQ(Applicant.*f.FirstField, "BA");
  }
}

// Colour codes make a field's text longer than its 50 cells. The field still
// draws in them only, after the edit and when the form shows its values: the
// frame, the shadow and the next row stay as they were, and the file gets the
// text exactly as typed.
TEST_F(RowFormTest, ColourCodesStayInsideTheField) {
  const std::string name = "Hans M\x81ller";
  // Covers a code added through the prompt, codes typed as plain text, and both together. The last
  // case starts with a full field: 50 characters plus the 5 of the code make 55, more than the
  // cells can show.
  const struct {
    std::string Typed;
    bool CodeByCtrlP;  // then Ctrl-P, 014 and Enter in the prompt
    std::string Text;
  } cases[] = {
      {name, true, name + "%014%"},
      {name + "%014%", false, name + "%014%"},
      {"%141%Hans%070% M\x81ller", false, "%141%Hans%070% M\x81ller"},
      {"%141%" + name, true, "%141%" + name + "%014%"},
      {std::string(50, 'x'), true, std::string(50, 'x') + "%014%"},
  };
  for (const FormCase& f : kForms)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.Name) + ": " + c.Text);
      const int row = ScreenRowOf(f, 1);
      auto expectFieldShowingItsText = [&] {
        // Codes are shown as typed and count as cells. A stored text of 16 characters is followed
        // by 34 blanks, while the one of 55 shows its first 50 and loses the code from view.
        const std::string shown = c.Text.substr(0, 50);
        EXPECT_EQ(RowText(row, 27, 76), shown + std::string(50 - shown.size(), ' '));
        EXPECT_EQ(CharAt(77, row), ' ');
        EXPECT_EQ(CharAt(78, row), 179) << "the frame's right edge";
        EXPECT_EQ(AttrAt(79, row), 0x08) << "the shadow";
        EXPECT_EQ(RowText(row + 1, 3, 25), " " + f.Labels[1]);
      };
      Fresh();
      std::string before;
      KeyScript script;
      // The snapshot is taken once the form is drawn and before Enter opens the editor, so it is
      // the state the screen must return to.
      script.Check([&] { before = ScreenBytes(); }).Keys({"Enter"}).Type(c.Typed);
      if (c.CodeByCtrlP) script.Keys({"Ctrl-P"}).Type("014").Keys({"Enter"});
      script.Keys({"Enter"})
          .Check([&] {
            // After the edit, nothing but the 50 cells from column 27 on this row may differ from
            // the snapshot. That includes the bar and the help line, which the editor had changed.
            EXPECT_EQ(ScreenDifferenceOutside(before, 27, row, 50), "");
            expectFieldShowingItsText();
          })
          .Keys({"Esc"});
      Run(script, f.Run);
      EXPECT_EQ(Applicant.*f.FirstField, c.Text);
      // The line breaks on both sides make the match cover the whole line, so a shortened text or
      // extra characters after it would fail.
      EXPECT_NE(ApplicationFileText().find("\r\n" + f.FirstFileLabel + c.Text + "\r\n"), std::string::npos);
      // The BBS form opens with blank fields, so there is no stored text to look for on reopening.
      if (!f.ShowsValues) continue;

      // Opened again on the stored text.
      Fresh();
      Applicant.*f.FirstField = c.Text;
      KeyScript again;
      again.Check(expectFieldShowingItsText).Keys({"Esc"});
      Run(again, f.Run);
    }
}

TEST_F(RowFormTest, EditStyleIsStoredOnEveryPass) {
  KeyScript script;
  // Spoils the settings while the form is already waiting for a key. Tab changes nothing itself
  // but takes the form through one more pass, which must restore the style before Enter opens the
  // editor. Had the style been stored just once on opening, the text would come out as "AB".
  script.Check([] { EditorSettings.UpCaseInput = true; EditorSettings.EditBackground = 4; })
      .Keys({"Tab", "Enter"})
      .Type("ab")
      .Keys({"Enter", "Esc"});
  Run(script, EditPersonalForm);
  EXPECT_EQ(Applicant.FullName, "ab");
  EXPECT_FALSE(EditorSettings.UpCaseInput);
  EXPECT_EQ(EditorSettings.EditBackground, 1);
}

}  // namespace
