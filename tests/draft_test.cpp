// The draft on the headless console: kept as each value is taken, offered
// again at the next start, and gone once the application is written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/application_file.h"
#include "app/draft.h"
#include "app/program.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/screen_helpers.h"

namespace fs = std::filesystem;

namespace {

class DraftTest : public ::testing::Test {
 protected:
  // Runs the script with a draft kept in the scratch folder's state folder.
  JoinkitRun Run(KeyScript& script, ResumeChoice resume = ResumeChoice::Ask) {
    HeadlessConsole console;
    console.Load(script);
    JoinkitRun run;
    run.KeepsDraft = true;
    run.DraftFolder = folder_;
    run.Resume = resume;
    RunJoinkit(console, run);
    EXPECT_EQ(console.ChecksRan(), script.ChecksPlaced()) << "checks that never ran";
    return run;
  }
  // The one draft in the folder, "" when there is none.
  std::string DraftOnDisk() const {
    if (!fs::is_directory(folder_)) return "";
    std::string found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      EXPECT_TRUE(found.empty()) << "a second file in the drafts' folder: " << entry.path();
      found = ReadFileBytes(entry.path().string());
    }
    return found;
  }
  // A first run that types a name and a street and is stopped with Ctrl-C.
  void LeaveADraft() {
    KeyScript script;
    script.Keys({"Enter", "Enter"}).Type("Jane Doe").Keys({"Enter", "Down", "Enter"}).Type("1 Main St");
    script.Keys({"Enter", "Ctrl-C"});
    EXPECT_EQ(Run(script).Status, 255);
    ASSERT_NE(DraftOnDisk().find("Address      - 1 Main St\r\n"), std::string::npos);
  }
  static bool AboutPageShown() { return RowText(25).find("Press [ENTER]") != std::string::npos; }

  ScratchDirectory dir_;
  std::string folder_ = dir_.Path() + "/state/joinkit";
};

TEST_F(DraftTest, EachValueTakenIsKeptAndTheDraftGoesOnceTheFileIsWritten) {
  KeyScript script;
  script.Keys({"Enter", "Enter"}).Type("Jane Doe").Keys({"Enter"});
  script.Check([&] {
    const std::string draft = DraftOnDisk();
    const auto split = SplitApplicationLines(draft);
    ASSERT_TRUE(split.Ok()) << split.Fault().Text("the draft");
    const std::vector<std::string>& lines = split.Value();
    ASSERT_EQ(lines.size(), 39u);
    EXPECT_EQ(lines[AppLine::FullName], "Your Name    - Jane Doe");
    EXPECT_EQ(lines[36], "Joinkit draft of " + dir_.Path() + "/TAVIX.APP");
    EXPECT_EQ(lines[37], "Questions answered: none");
    EXPECT_EQ(lines[38], "Mailer row: none");
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all) << "the folder is the user's alone";
  });
  script.Keys({"Esc", "Esc", "Down", "Down", "Enter"});
  script.Check([&] { EXPECT_NE(DraftOnDisk().find("\r\nMailer row: 3\r\n"), std::string::npos); });
  script.Keys({"y"});
  script.Check([&] { EXPECT_NE(DraftOnDisk().find("\r\nQuestions answered: 1\r\n"), std::string::npos); });
  script.Keys({"n", "y"}).Type("harbor").Keys({"Enter"});
  script.Check([&] { EXPECT_NE(DraftOnDisk().find("\r\nSub-Domain   - harbor\r\n"), std::string::npos); });
  script.Keys({"n", "Enter"});
  const JoinkitRun run = Run(script);
  EXPECT_EQ(run.Status, 0) << run.Report;
  EXPECT_EQ(run.DraftNote, "");
  EXPECT_NE(ReadFileBytes("TAVIX.APP").find("Your Name    - Jane Doe\r\n"), std::string::npos);
  EXPECT_EQ(DraftOnDisk(), "") << "the draft outlived the written application";
}

// Yes (and Esc, which leaves the default Yes) goes on with the draft: the
// form shows its texts and the file gets them; No throws it away.
TEST_F(DraftTest, TheNextStartAsksAndGoesOnOrDiscards) {
  for (const char* answer : {"y", "Esc", "n"}) {
    SCOPED_TRACE(answer);
    LeaveADraft();
    const bool resumed = std::string(answer) != "n";
    KeyScript script;
    script.Check([] {
      EXPECT_NE(RowText(9).find("Interrupted Application"), std::string::npos) << RowText(9);
      EXPECT_NE(RowText(11).find("An application was interrupted before it was written."), std::string::npos);
      EXPECT_NE(RowText(12).find("It was last kept on "), std::string::npos);
      EXPECT_NE(RowText(14).find("Go on with it? Yes"), std::string::npos) << RowText(14);
    });
    script.Keys({answer});
    script.Check([&] {
      EXPECT_TRUE(AboutPageShown());
      EXPECT_EQ(DraftOnDisk().empty(), !resumed);
    });
    script.Keys({"Enter"});
    script.Check([&] { EXPECT_EQ(RowText(11, 27, 34), resumed ? "Jane Doe" : "        "); });
    script.Keys({"Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"});
    EXPECT_EQ(Run(script).Status, 0);
    const std::string file = ReadFileBytes("TAVIX.APP");
    EXPECT_EQ(file.find("Your Name    - Jane Doe\r\nAddress      - 1 Main St\r\n") != std::string::npos, resumed);
    EXPECT_EQ(DraftOnDisk(), "");
  }
}

TEST_F(DraftTest, ResumeAndNoResumeDoNotAsk) {
  for (const ResumeChoice choice : {ResumeChoice::Always, ResumeChoice::Never}) {
    const bool resumed = choice == ResumeChoice::Always;
    SCOPED_TRACE(resumed ? "--resume" : "--no-resume");
    LeaveADraft();
    const std::string left = DraftOnDisk();
    KeyScript script;
    script.Check([&] {
      EXPECT_TRUE(AboutPageShown()) << "something was asked first";
      EXPECT_EQ(DraftOnDisk(), left) << "the draft was changed before anything was typed";
    });
    script.Keys({"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"});
    EXPECT_EQ(Run(script, choice).Status, 0);
    EXPECT_EQ(ReadFileBytes("TAVIX.APP").find("Jane Doe") != std::string::npos, resumed);
  }
}

// What the file cannot hold comes back too: the mailer list opens on the
// row picked, a question answered offers that answer and keeps it on Esc.
TEST_F(DraftTest, TheMailerRowAndTheAnswersComeBack) {
  KeyScript first;
  first.Keys({"Enter", "Esc", "Esc", "Down", "Down", "Down", "Down", "Enter", "n", "Ctrl-C"});
  EXPECT_EQ(Run(first).Status, 255);
  KeyScript script;
  script.Keys({"Enter", "Enter", "Esc", "Esc"});
  script.Check([] {
    EXPECT_EQ(RowText(8, 22, 49), " XE       BeeMail           ");
    EXPECT_EQ(AttrAt(22, 8), 0x1F) << "the bar is not on the row picked before";
  });
  script.Keys({"Enter"});
  script.Check([] { EXPECT_NE(RowText(ConsoleWhereY()).find("Hub or Host? No"), std::string::npos); });
  script.Keys({"Esc"});
  script.Check([] { EXPECT_NE(RowText(ConsoleWhereY()).find("Games? Yes"), std::string::npos); });
  script.Keys({"n", "n", "n", "Enter"});
  EXPECT_EQ(Run(script).Status, 0);
  const std::string file = ReadFileBytes("TAVIX.APP");
  EXPECT_NE(file.find("Mailer       -  XE        ExpressMail       \r\n"), std::string::npos);
  EXPECT_NE(file.find("Are you willing to be a HUB or Host?                   FALSE\r\n"), std::string::npos);
}

// A folder that cannot take the draft is told once, after the run, which
// goes on and writes the application all the same.
TEST_F(DraftTest, ADraftThatCannotBeKeptIsToldOnceAndTheRunGoesOn) {
  fs::create_directories(dir_.Path() + "/state");
  std::ofstream(folder_) << "in the way";
  KeyScript script;
  script.Keys({"Enter", "Enter"}).Type("Jane").Keys({"Enter", "Down", "Enter"}).Type("Main").Keys({"Enter"});
  script.Keys({"Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"});
  const JoinkitRun run = Run(script);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.DraftNote, "the draft could not be kept in " + folder_ + ": Not a directory");
  EXPECT_NE(ReadFileBytes("TAVIX.APP").find("Your Name    - Jane\r\n"), std::string::npos);
}

}  // namespace
