// The row-form engine and the Personal and BBS Information forms built on it.
#include "row_form.h"

#include <string>
#include <string_view>

#include "banner.h"
#include "console/console.h"
#include "draft.h"
#include "edit_style.h"
#include "field_rules.h"
#include "toolkit/field_editor.h"
#include "toolkit/highlight_bar.h"
#include "toolkit/popup.h"
#include "toolkit/video.h"

// Shared by both forms, so one must be closed before the other opens. RunRowForm does both in a
// single call.
SaveBuffer FormBuffer{};

namespace {

constexpr int LabelColumn = 2;
constexpr int MarkerColumn = 23;
constexpr int FieldColumn = 25;

// Row r of a form stands on window row r + 1, under the frame's top line.
int WindowRowOf(size_t index) { return static_cast<int>(index) + 2; }

void WriteLabel(const RowFormRow& row, size_t index, int foreground, int background) {
  ConsoleGoto(LabelColumn, WindowRowOf(index));
  ConsoleSetForeground(foreground);
  ConsoleSetBackground(background);
  ConsoleWrite(row.Label);
}

void DrawRows(const RowFormSpec& form) {
  for (size_t i = 0; i < form.Rows.size(); ++i) WriteLabel(form.Rows[i], i, LightGray, Black);
  // A record brought back from a draft or a file shows what it holds.
  if (!form.ShowsValuesOnOpen && !Progress.Loaded) return;
  ConsoleSetForeground(Cyan);
  ConsoleSetBackground(Black);
  for (size_t i = 0; i + 1 < form.Rows.size(); ++i) {
    ConsoleGoto(FieldColumn, WindowRowOf(i));
    // Colour codes show as characters here, each in a cell: a text they make
    // longer than the field is cut to it.
    for (char c : std::string_view(Applicant.*form.Rows[i].Field).substr(0, FormFieldWidth)) WriteCharCell(c);
  }
}

// The help line lives on the screen's bottom row, outside the pop-up, so the
// window is widened for it and narrowed again afterwards.
void WriteHelpLine(const RowFormSpec& form, const RowFormRow& row) {
  ConsoleWindow(1, 1, ScreenColumns, ScreenRows);
  ConsoleGoto(1, ScreenRows);
  ConsoleSetForeground(Yellow);
  ConsoleSetBackground(Black);
  ConsoleClearEol();
  ConsoleGoto(1, ScreenRows);
  ConsoleWrite(row.HelpLine);
  ConsoleWindow(form.WorkLeft, form.WorkTop, form.WorkRight, form.WorkBottom);
}

void EditRow(const RowFormRow& row, size_t index) {
  WriteLabel(row, index, LightGray, Black);
  ConsoleGoto(MarkerColumn, WindowRowOf(index));
  ConsoleSetForeground(LightBlue);
  ConsoleSetBackground(Black);
  ConsoleWrite('>');
  ConsoleGoto(FieldColumn, WindowRowOf(index));
  std::string working = Applicant.*row.Field;
  EditHere(working, FormFieldWidth);
  Applicant.*row.Field = working;
  KeepDraft();
}

}  // namespace

const RowFormSpec PersonalFormSpec{
    .Left = 2, .Top = 9, .Right = 78, .Bottom = 19,
    .Title = "Personal Information",
    .WorkLeft = 3, .WorkTop = 10, .WorkRight = 77, .WorkBottom = 20,
    .Rows = {
        {"Your Full Name       :", "Please Enter Your Full Name.            ", &ApplicantRecord::FullName},
        {"Street Address       :", "Please Enter Your Street Address        ", &ApplicantRecord::StreetAddress},
        {"City, State          :", "Please Enter Your City And State        ", &ApplicantRecord::CityState},
        {"Zip Code             :", "Please Enter Your Zip Code              ", &ApplicantRecord::ZipCode},
        {"Birthday [optional]  :", "Please Enter Your Birthday [optional]   ", &ApplicantRecord::Birthday},
        {"Voice Phone Number   :", "Please Enter Your Voice Phone Number    ", &ApplicantRecord::VoicePhone},
        {"Continue             :", "Press [ENTER] To continue               ", nullptr},
    },
    .ShowsValuesOnOpen = true,
};

const RowFormSpec BbsFormSpec{
    .Left = 2, .Top = 7, .Right = 78, .Bottom = 20,
    .Title = "BBS Information",
    .WorkLeft = 3, .WorkTop = 8, .WorkRight = 79, .WorkBottom = 21,
    .Rows = {
        {"BBS Name             :", "Please Enter Your BBS Name              ", &ApplicantRecord::BbsName},
        {"BBS Phone Number #1  :", "Please Enter Your BBS Phone Number [Line 2] ", &ApplicantRecord::BbsPhone1},
        {"Modem Type       #1  :", "Please Enter Your Modem Type [Line 2]", &ApplicantRecord::ModemType1},
        {"BBS Phone Number #2  :", "Please Enter Your BBS Phone Number [Line 2] ", &ApplicantRecord::BbsPhone2},
        {"Modem Type       #2  :", "Please Enter Your Modem Type [Line 2]", &ApplicantRecord::ModemType2},
        {"BBS Software/Version :", "Please Enter Your BBS Software Type and Version  ", &ApplicantRecord::BbsSoftware},
        {"BBS Start Date       :", "Please Enter The Date Your BBS Opened", &ApplicantRecord::BbsStartDate},
        {"Fido Net Node Number :", "Please Enter Your Fido Net Node Number", &ApplicantRecord::FidoNode},
        {"Internet Address     :", "Please Enter Your Fido Net Node Number", &ApplicantRecord::InternetAddress},
        {"Continue             :", "Continue             :", nullptr},
    },
    .ShowsValuesOnOpen = false,
};

void RunRowForm(const RowFormSpec& form) {
  DrawMainScreen();
  OpenPopup(FormBuffer, form.Left, form.Top, form.Right, form.Bottom, Cyan, Black, DoubleAcrossFrame, form.Title, true);
  DrawRows(form);

  RunHighlightBar({
      .Rows = form.Rows.size(),
      .FirstColumn = LabelColumn,
      .FirstRow = WindowRowOf(0),
      // A click from the label to the field's end is on the row.
      .ClickWidth = FieldColumn + FormFieldWidth - LabelColumn,
      .DrawRow = [&](size_t i, int foreground, int background) {
        WriteLabel(form.Rows[i], i, foreground, background);
      },
      .BeforeBar =
          [&](size_t i) {
            WriteHelpLine(form, form.Rows[i]);
            ApplyEditStyle();
          },
      .OnEnter =
          [&](size_t i) {
            if (!form.Rows[i].Field) return true;
            EditRow(form.Rows[i], i);
            return false;
          },
  });
  ClosePopup(FormBuffer);
}

void EditPersonalForm() { RunRowForm(PersonalFormSpec); }
void EditBbsForm() { RunRowForm(BbsFormSpec); }
