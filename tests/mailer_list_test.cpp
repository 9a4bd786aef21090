// The mailer list: its rows and bar, what Enter stores, and the entry pop-up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/applicant.h"
#include "app/mailer_list.h"
#include "app/mailer_rows.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/screen_fixture.h"
#include "support/screen_helpers.h"

namespace {

// Plays scripted keys into ChooseMailer and compares the screen and Applicant.Mailer with tables
// written out here. Check callbacks look at the screen at their place in the script, while the
// list or the entry pop-up is still up; what follows Run sees the stored text and the restored
// backdrop. Tests with several cases call Fresh before each one, because Applicant and the screen
// are shared. The first test compares the program's two tables directly and runs no screen.
constexpr uint8_t Shade = 176;
constexpr uint8_t BarAttr = 0x1F;

// The rows as the sysop must see them and the texts the file must get,
// written out here rather than taken from the program's own tables.
const std::vector<std::string> ShownRows = {
      " XA       FrontDoor         ",
      " XB       Binkleyterm       ",
      " XC       Opus              ",
      " XD       D'Bridge          ",
      " XE       BeeMail           ",
      " XJ       Juggernaut        ",
      " XL       Lora Mailer       ",
      " XM       MainDoor          ",
      " XP       Portal of Power   ",
      " XQ       QFront            ",
      " XS       SeaDog/Phoenix    ",
      " XT       T-Mail            ",
      " XV       Virtual Intermail ",
      " XW       Fido/Tabby        ",
      " XX       InterMail         ",
      " XZ       Trapdoor-Amiga    ",
      " XF       PCBoard Front End ",
      " XG       McMail            ",
      " OT       Unlisted          ",
};
// One text fewer than ShownRows, since Unlisted opens the entry instead of storing a row. The name
// starts one column further right than in the shown row, and the texts for XE and XF differ from
// what the list shows, so neither table can be derived from the other.
const std::vector<std::string> StoredTexts = {
      " XA        FrontDoor         ",
      " XB        Binkleyterm       ",
      " XC        Opus              ",
      " XD        D'Bridge          ",
      " XE        ExpressMail       ",
      " XJ        Juggernaut        ",
      " XL        Lora Mailer       ",
      " XM        MainDoor          ",
      " XP        Portal of Power   ",
      " XQ        QFront            ",
      " XS        SeaDog/Phoenix    ",
      " XT        T-Mail            ",
      " XV        Virtual Intermail ",
      " XW        Fido/Tabby        ",
      " XX        InterMail         ",
      " XZ        Trapdoor-Amiga    ",
      " XF        PCBoard Front-End ",
      " XG        McMail            ",
};

class MailerListTest : public ScreenTest {
 protected:
  void Run(KeyScript& script) { RunScreen(script, ChooseMailer); }
};

// List row r (1-based) stands on screen row r + 3 from column 22.
void ExpectListWithBarOn(int current) {
  for (int r = 1; r <= 19; ++r) {
    const int row = r + 3;
    EXPECT_EQ(RowText(row, 22, 49), ShownRows[r - 1]) << "list row " << r;
    const uint8_t want = r == current ? BarAttr : 0x07;
    // ASSERT leaves this helper at the first wrong cell, so a misplaced bar does not report all 28
    // columns of a row; the calling test goes on.
    for (int column = 22; column <= 49; ++column)
      ASSERT_EQ(AttrAt(column, row), want) << "list row " << r << " column " << column;
  }
}

// Keys pressed in the list and the Mailer they leave.
struct KeysAndMailer {
  std::vector<std::string> Keys;
  std::string Mailer;
};

// Samples a corner of the list's frame, the first and last cell of its rows, its shadow at column
// 61, and two cells where the entry pop-up stands. A leftover of either window shows up in one of
// them.
void ExpectBackdropBack() {
  for (auto [column, row] : {std::pair{20, 2}, {22, 4}, {49, 22}, {61, 24}, {14, 12}, {70, 14}})
    EXPECT_EQ(CharAt(column, row), Shade) << column << "," << row;
  // The character alone would not tell: this cell carries the bar when the first row is current,
  // so its colour must be back as well.
  EXPECT_EQ(AttrAt(22, 4), 0x07);
  EXPECT_EQ(RowText(25), std::string(80, ' '));
}

TEST(MailerTables, StoredTextsAreTheShownRowsRespaced) {
  for (size_t i = 0; i < MailerDisplayTable.size(); ++i) {
    const std::string shown = MailerDisplayTable[i];
    EXPECT_EQ(shown.size(), 28u) << i;
    EXPECT_EQ(shown[0], ' ') << i;
    // The last shown row, Unlisted, has no stored text. Skipping it here keeps the index inside
    // MailerStoredTable, which holds only while the shown table is longer by exactly one.
    if (i == MailerStoredTable.size()) continue;
    const std::string stored = MailerStoredTable[i];
    EXPECT_EQ(stored.size(), 29u) << i;
    EXPECT_EQ(stored.substr(0, 3), shown.substr(0, 3)) << i;
    // Eight blanks at 3 to 10 put the stored name at index 11, against 10 in the shown row. The
    // names themselves are not compared, as two of them differ on purpose in the tables above.
    EXPECT_EQ(stored.substr(3, 8), std::string(8, ' ')) << i;
  }
}

TEST_F(MailerListTest, ShowsTheListOverTheBackdropAndWrapsTheBar) {
  Applicant.Mailer = "kept";
  KeyScript script;
  // Up from row 1 wraps to 19 and Down wraps back to 1. In the later group just Down moves the
  // bar, so row 2 shows that Tab, a letter, Left, Right and F1 are ignored. Esc then leaves Mailer
  // as it was.
  script
      .Check([] {
        EXPECT_EQ(CharAt(20, 2), 213);
        EXPECT_EQ(CharAt(60, 24), 190);
        EXPECT_EQ(RowText(2, 24, 50), "Which Front-End Do You Use?");
        ExpectListWithBarOn(1);
        EXPECT_EQ(CharAt(10, 10), Shade);  // backdrop beside the list, no banner
        EXPECT_EQ(CharAt(2, 2), Shade);
        EXPECT_EQ(AttrAt(61, 3), 0x08);
        EXPECT_EQ(AttrAt(21, 25), 0x08);
        EXPECT_EQ(RowText(25, 1, 20), std::string(20, ' '));
      })
      .Keys({"Up"})
      .Check([] { ExpectListWithBarOn(19); })
      .Keys({"Down"})
      .Check([] { ExpectListWithBarOn(1); })
      .Keys({"Down", "Tab", "a", "Left", "Right", "F1"})
      .Check([] { ExpectListWithBarOn(2); })
      .Keys({"Esc"});
  Run(script);
  EXPECT_EQ(Applicant.Mailer, "kept");
  ExpectBackdropBack();
}

TEST_F(MailerListTest, EnterStoresTheStoredTextOfTheRow) {
  std::vector<KeysAndMailer> cases = {
      {{"x", "Tab", "Home", "Enter"}, " XA        FrontDoor         "},
      {{"Up", "Up", "Up", "Enter"}, " XF        PCBoard Front-End "},
      {{"Up", "Up", "Enter"}, " XG        McMail            "},
      // A click on a row picks it; the wheel is Up and Down.
      {{"Click@22,8"}, " XE        ExpressMail       "},
      {{"Down", "Click@49,20"}, " XF        PCBoard Front-End "},
      {{"WheelDown@30,10", "WheelDown@1,1", "WheelDown@30,10", "WheelUp@30,10", "Enter"},
       " XC        Opus              "},
      {{"WheelUp@30,10", "Enter", "M", "e", "Enter"}, "Me"},
      // Beside the rows, above and below them, on the frame and the backdrop:
      // nothing.
      {{"Click@21,8", "Click@50,8", "Click@22,3", "Click@22,23", "Click@20,5", "Click@5,5", "Enter"},
       " XA        FrontDoor         "},
  };
  // Every row, reached with Down from the first.
  for (size_t r = 0; r < StoredTexts.size(); ++r) {
    std::vector<std::string> keys(r, "Down");
    keys.push_back("Enter");
    cases.push_back({keys, StoredTexts[r]});
  }
  for (const KeysAndMailer& c : cases) {
    Fresh();
    KeyScript script;
    script.Keys(c.Keys);
    Run(script);
    EXPECT_EQ(Applicant.Mailer, c.Mailer) << c.Keys.size() << " keys";
    ExpectBackdropBack();
  }
}

// The entry field takes clicks as any field does; one outside it ends the
// entry as Enter, and the list, which Enter on Unlisted leaves, takes it no
// further, nor does the screen after it.
TEST_F(MailerListTest, AClickOutsideTheEntryEndsItAndGoesNoFurther) {
  KeyScript script;
  script.Keys({"Click@40,22"})
      .Check([] { ExpectEntryPopup("Please enter mailer type and version?"); })
      .Type("Foo")
      .Keys({"Click@16,12", "X", "Click@30,20"});
  Run(script);
  EXPECT_EQ(Applicant.Mailer, "FoXo");
  ExpectBackdropBack();
  console_->Load(KeyScript({"z"}));
  EXPECT_EQ(ConsoleReadKey(KeyRead::TakesMouse), 'z');
}

TEST_F(MailerListTest, UnlistedOpensTheEntryPopupOverTheList) {
  Applicant.Mailer = "Old 1.0";
  KeyScript script;
  // One Up wraps from the first row to Unlisted, the shortest way to the entry.
  script.Keys({"Up", "Enter"})
      .Check([] {
        ExpectEntryPopup("Please enter mailer type and version?");
        // The entry starts with the old Mailer, and the rest of the field is filled with shade
        // characters. The field takes the 55 cells from column 14 to 68; column 69 is already
        // outside it.
        EXPECT_EQ(RowText(12, 14, 21), "Old 1.0\xB0");
        EXPECT_EQ(CharAt(68, 12), Shade);
        EXPECT_EQ(CharAt(69, 12), ' ');
        EXPECT_EQ(AttrAt(14, 12), BarAttr);
        EXPECT_EQ(AttrAt(68, 12), BarAttr);
        // The list shows around it, its bar still on Unlisted.
        EXPECT_EQ(RowText(4, 22, 49), ShownRows[0]);
        EXPECT_EQ(RowText(22, 22, 49), ShownRows[18]);
        EXPECT_EQ(AttrAt(22, 22), BarAttr);
        EXPECT_EQ(AttrAt(71, 11), 0x08);
      })
      .Type("New ")
      .Keys({"Enter"});
  Run(script);
  // The typed text lands before the old one, so the entry opens with the cursor at the start and
  // inserting.
  EXPECT_EQ(Applicant.Mailer, "New Old 1.0");
  ExpectBackdropBack();
}

TEST_F(MailerListTest, EntryGivesBackWhatTheEditLeaves) {
  // Esc drops the typed x and gives back the old text. Three Dels at the start empty it, and the
  // empty text is stored. Ctrl-End blanks the three characters but keeps the length, so three
  // spaces are stored.
  const KeysAndMailer cases[] = {
      {{"Enter"}, "Old"},
      {{"x", "Esc"}, "Old"},
      {{"Del", "Del", "Del", "Enter"}, ""},
      {{"Ctrl-End", "Enter"}, "   "},
  };
  for (const KeysAndMailer& c : cases) {
    Fresh();
    // Set after Fresh, so the edit starts from this text whatever Fresh leaves there.
    Applicant.Mailer = "Old";
    KeyScript script;
    script.Keys({"Up", "Enter"}).Keys(c.Keys);
    Run(script);
    EXPECT_EQ(Applicant.Mailer, c.Mailer) << c.Keys[0];
    ExpectBackdropBack();
  }
}

// Colour codes can make the entry's text longer than its field; the field
// still draws in its own cells, and Mailer gets the text as typed.
TEST_F(MailerListTest, ColourCodesStayInsideTheEntryField) {
  // Ctrl-P and three digits enter a colour code, stored as %014%. The Enter here ends the code,
  // not the entry; the script adds another one for that.
  const std::vector<std::string> code = {"Ctrl-P", "0", "1", "4", "Enter"};
  auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // A code takes five characters of the text: 55 letters and a code make 60, more than the 55
  // cells of the field, while 50 and a code make exactly 55. The codes are typed as plain
  // characters in the first case, entered with Ctrl-P in two others, and already in the text in
  // the third.
  const struct {
    std::string Before;
    std::vector<std::string> Keys;
    std::string Mailer;
  } cases[] = {
      {"", CharKeys("New%141%Mail%070% 1.0"), "New%141%Mail%070% 1.0"},
      {"Old", then({"End"}, code), "Old%014%"},
      {std::string(55, 'y') + "%014%", {}, std::string(55, 'y') + "%014%"},
      {std::string(50, 'y'), then({"End"}, code), std::string(50, 'y') + "%014%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mailer);
    Fresh();
    Applicant.Mailer = c.Before;
    KeyScript script;
    script.Keys({"Up", "Enter"})
        .Keys(c.Keys)
        .Check([&] { ExpectEntryFieldShowing(c.Mailer); })
        .Keys({"Enter"});
    Run(script);
    EXPECT_EQ(Applicant.Mailer, c.Mailer);
    ExpectBackdropBack();
  }
}

}  // namespace
