// The four information pages: where their texts and questions stand, the
// answers they store and the sub-domain entry after the e-mail question.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/applicant.h"
#include "app/edit_style.h"
#include "app/network_pages.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/screen_fixture.h"
#include "support/screen_helpers.h"

namespace {

// Plays scripted keys through AskNetworkQuestions, which shows four pages that each wait for a yes
// or no. A yes on the third page opens the sub-domain entry before page four, so a script needs
// one answer per page and, after that yes, the keys of the entry too. ExpectPage compares the page
// on screen with its row in kPages; Applicant.Answers and Applicant.SubDomain are read after the
// run.
class NetworkPagesTest : public ScreenTest {
 protected:
  void Fresh() override {
    ScreenTest::Fresh();
    // The mailer list runs first in the program and leaves its edit style.
    ApplyEditStyle();
  }
  void Run(KeyScript& script) { RunScreen(script, AskNetworkQuestions); }
};

// Rows count from 1. Question keeps its trailing blank, because ExpectPage takes the column of the
// answer from its length.
struct Page {
  int FirstRow;
  std::string FirstText;
  int QuestionRow;
  std::string Question;
};

const Page kPages[] = {
    {9, "Tavix is a growing network.", 16, "Would you be willing to be a Hub or Host? "},
    {9, "Tavix offers several InterBBS games.", 15,
     "Would you like more information on Tavix's InterBBS Games? "},
    {8, "Tavix offers *FREE* internet E-Mail", 20,
     "Would you like internet E-Mail access for your BBS? "},
    {9, "Moderators are the backbone of an echo.", 13,
     "Would you be willing to be a moderator of an echo? "},
};

void ExpectPage(const Page& p) {
  // A cleared screen under the banner: its shadow falls on blanks.
  EXPECT_EQ(RowText(2, 2, 14), "Joinkit v1.30");
  EXPECT_EQ(CharAt(79, 3), ' ');
  EXPECT_EQ(AttrAt(79, 3), 0x08);
  EXPECT_EQ(AttrAt(40, 6), 0x08);
  EXPECT_EQ(RowText(p.FirstRow - 1), std::string(80, ' '));
  EXPECT_EQ(RowText(p.FirstRow, 1, static_cast<int>(p.FirstText.size())), p.FirstText);
  EXPECT_EQ(AttrAt(1, p.FirstRow), 0x07);
  const int length = static_cast<int>(p.Question.size());
  // The default Yes stands right after the question before any key is pressed. The first question
  // has 42 characters, so Yes starts at column 43, where the colour changes from 0x0C to 0x0B.
  EXPECT_EQ(RowText(p.QuestionRow, 1, length + 4), p.Question + "Yes ");
  EXPECT_EQ(AttrAt(1, p.QuestionRow), 0x0C);
  EXPECT_EQ(AttrAt(length + 1, p.QuestionRow), 0x0B);
  // Blank rows down to the last also show that nothing of an earlier page or pop-up is left below
  // the question.
  for (int row = p.QuestionRow + 1; row <= 25; ++row)
    EXPECT_EQ(RowText(row), std::string(80, ' ')) << "row " << row;
  // No text line wraps into the last column.
  for (int row = 7; row < p.QuestionRow; ++row) EXPECT_EQ(CharAt(80, row), ' ') << "row " << row;
}

TEST_F(NetworkPagesTest, EachPageEndsInItsQuestionOnItsRow) {
  KeyScript script;
  // The checks run later, inside Run, when the loop is over. p refers to an element of kPages,
  // which still exists then; a copy made by the loop would not. Answering n throughout keeps the
  // sub-domain entry closed.
  for (const Page& p : kPages) script.Check([&p] { ExpectPage(p); }).Keys({"n"});
  Run(script);
}

TEST_F(NetworkPagesTest, AnswersAndSubDomainFollowTheKeys) {
  struct Case {
    std::string Before;
    std::vector<std::string> Keys;
    std::array<uint8_t, 4> Answers;
    std::string SubDomain;
  };
  // In the first case the third answer, Y, opens the entry: the letters and Enter belong to it,
  // and the final Esc answers page four. In the last, x is ignored on page two, and z and the
  // second Esc go to the entry, which gives back "kept" before y answers page four.
  const Case cases[] = {
      {"", {"y", "n", "Y", "h", "a", "r", "b", "o", "r", "Enter", "Esc"}, {1, 0, 1, 0}, "harbor"},
      {"kept", {"n", "N", "n", "n"}, {0, 0, 0, 0}, "kept"},
      // Enter takes the default yes; an empty entry is stored as it is.
      {"kept", {"Enter", "Enter", "Enter", "Del", "Del", "Del", "Del", "Enter", "Enter"}, {1, 1, 1, 1}, ""},
      // Esc counts as no, and Esc in the entry brings back the earlier text.
      {"kept", {"Esc", "x", "n", "y", "z", "Esc", "y"}, {0, 0, 1, 1}, "kept"},
  };
  for (const Case& c : cases) {
    Fresh();
    Applicant.SubDomain = c.Before;
    KeyScript script;
    script.Keys(c.Keys);
    Run(script);
    // Answers counts from 1, so page one is Answers[1].
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Applicant.Answers[i + 1], c.Answers[i]) << "answer " << i + 1;
    EXPECT_EQ(Applicant.SubDomain, c.SubDomain);
  }
}

// A click ends the sub-domain entry as Enter. Page 4's answer word stands
// where this click was, inside the entry pop-up: it must not be taken.
TEST_F(NetworkPagesTest, AClickThatEndsTheSubDomainEntryIsNoAnswerOnTheNextPage) {
  KeyScript script;
  script.Keys({"n", "Click@43,16", "n", "Click@53,20"}).Type("sub").Keys({"Click@53,13"});
  script.Check([] { ExpectPage(kPages[3]); }).Keys({"Click@52,13"});
  Run(script);
  EXPECT_EQ(Applicant.SubDomain, "sub");
  EXPECT_EQ(Applicant.Answers[1], 0);
  EXPECT_EQ(Applicant.Answers[2], 0);
  EXPECT_EQ(Applicant.Answers[3], 1);
  EXPECT_EQ(Applicant.Answers[4], 1);
}

TEST_F(NetworkPagesTest, SubDomainEntryOpensOverPageThree) {
  KeyScript script;
  script.Keys({"n", "n", "y"})
      .Check([] {
        ExpectEntryPopup("Please enter a preferred sub-domain name?");
        // With no earlier sub-domain the field is empty, so its first cell already shows the shade
        // fill.
        EXPECT_EQ(CharAt(14, 12), 176);
        EXPECT_EQ(AttrAt(14, 12), 0x1F);
        EXPECT_EQ(AttrAt(68, 12), 0x1F);
        // Page 3 shows around it, its answer already given.
        EXPECT_EQ(RowText(8, 1, 35), "Tavix offers *FREE* internet E-Mail");
        EXPECT_EQ(RowText(17, 1, 9), "By select");
        EXPECT_EQ(RowText(20, 1, 55), "Would you like internet E-Mail access for your BBS? Yes");
        EXPECT_EQ(AttrAt(40, 15), 0x08);
      })
      .Type("harbor")
      .Keys({"Enter"})
      .Check([] {
        ExpectPage(kPages[3]);
        // Row 11 lies where the pop-up stood and is a blank row on page four; ExpectPage does not
        // look at the rows between the first text and the question.
        EXPECT_EQ(RowText(11), std::string(80, ' '));
      })
      .Keys({"n"});
  Run(script);
  EXPECT_EQ(Applicant.SubDomain, "harbor");
  EXPECT_EQ(Applicant.Answers[3], 1);
}

TEST_F(NetworkPagesTest, NoOnTheEmailQuestionGoesStraightToPageFour) {
  KeyScript script;
  // The check comes straight after the third n, so an entry opened by mistake would cover the page
  // and fail it.
  script.Keys({"n", "n", "n"}).Check([] { ExpectPage(kPages[3]); }).Keys({"n"});
  Run(script);
  EXPECT_EQ(Applicant.SubDomain, "");
}

// The second text has 60 characters for a field of 55 cells. It must be stored whole, although the
// field cannot show all of it as plain characters, and page four must come up undamaged after it.
TEST_F(NetworkPagesTest, ColourCodesStayInsideTheSubDomainField) {
  const struct {
    std::string Before;
    std::string Typed;
    std::string SubDomain;
  } cases[] = {
      {"", "%141%harbor%070%x", "%141%harbor%070%x"},
      {std::string(55, 'h') + "%014%", "", std::string(55, 'h') + "%014%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.SubDomain);
    Fresh();
    Applicant.SubDomain = c.Before;
    KeyScript script;
    script.Keys({"n", "n", "y"})
        .Type(c.Typed)
        .Check([&] { ExpectEntryFieldShowing(c.SubDomain); })
        .Keys({"Enter"})
        .Check([] { ExpectPage(kPages[3]); })
        .Keys({"n"});
    Run(script);
    EXPECT_EQ(Applicant.SubDomain, c.SubDomain);
  }
}

}  // namespace
