// The front-end mailer list and the one-line entry pop-up it shares with the
// sub-domain question.
#include "mailer_list.h"

#include "applicant.h"
#include "banner.h"
#include "draft.h"
#include "console/console.h"
#include "edit_style.h"
#include "field_rules.h"
#include "mailer_rows.h"
#include "toolkit/field_editor.h"
#include "toolkit/highlight_bar.h"
#include "toolkit/popup.h"

SaveBuffer ListBuffer{};
SaveBuffer InputBuffer{};

namespace {

constexpr size_t RowCount = MailerDisplayTable.size();

constexpr int RowColumn = 2;
constexpr int FirstRow = 2;
// Every shown text is this wide: the bar's width, where a click picks a row.
constexpr int RowWidth = 28;

void WriteListRow(size_t index, int foreground, int background) {
  ConsoleGoto(RowColumn, static_cast<int>(index) + FirstRow);
  ConsoleSetForeground(foreground);
  ConsoleSetBackground(background);
  ConsoleWrite(MailerDisplayTable[index]);
}

}  // namespace

void ChooseMailer() {
  DrawBackdrop();
  OpenPopup(ListBuffer, 20, 2, 60, 24, Cyan, Black, DoubleAcrossFrame, MailerListTitle, true);
  for (size_t i = 0; i < RowCount; ++i) WriteListRow(i, 7, 0);

  RunHighlightBar({
      .Rows = RowCount,
      .StartRow = Progress.MailerRow < 0 ? 0 : static_cast<size_t>(Progress.MailerRow),
      .FirstColumn = RowColumn,
      .FirstRow = FirstRow,
      .ClickWidth = RowWidth,
      .DrawRow = WriteListRow,
      .BeforeBar = [](size_t) { ApplyEditStyle(); },
      .OnEnter =
          [](size_t i) {
            if (i == UnlistedMailerRow)
              PromptInPopup(UnlistedMailerTitle, Applicant.Mailer);
            else
              Applicant.Mailer = MailerStoredTable[i];
            Progress.MailerRow = static_cast<int>(i);
            KeepDraft();
            return true;
          },
  });
  ClosePopup(ListBuffer);
}

// Stores no editor settings: the edit runs under the style that the mailer
// list stored last, for the sub-domain entry too.
void PromptInPopup(std::string_view title, std::string& text) {
  OpenPopup(InputBuffer, 10, 10, 70, 14, Cyan, Black, DoubleAcrossFrame, title, true);
  ConsoleGoto(2, 2);
  ConsoleSetForeground(LightBlue);
  ConsoleWrite("> ");
  std::string working = text;
  EditHere(working, EntryFieldWidth);
  text = working;
  ClosePopup(InputBuffer);
}
