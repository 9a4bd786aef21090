// The draft on the headless console: kept as each value is taken, offered
// again at the next start, and gone once the application is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "app/application_file.h"
#include "app/draft.h"
#include "app/program.h"
#include "app/version.h"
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
      if (entry.path().extension() == ".lock") continue;  // the run's lock beside its draft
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
  EXPECT_EQ(run.DraftNote, "no draft is kept: " + folder_ + " cannot be opened: Not a directory");
  EXPECT_NE(ReadFileBytes("TAVIX.APP").find("Your Name    - Jane\r\n"), std::string::npos);
}

// Sets environment variables for a scope, and puts them back as they were.
class EnvironmentPatch {
 public:
  ~EnvironmentPatch() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    tzset();
  }
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
    tzset();
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The home folder the password file gives this user, read from the file
// itself; "" when it has no line for the user.
std::string PasswordFileHome() {
  std::ifstream passwd("/etc/passwd");
  for (std::string line; std::getline(passwd, line);) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ':');) fields.push_back(field);
    if (fields.size() >= 6 && fields[2] == std::to_string(geteuid())) return fields[5];
  }
  return "";
}

// Where the drafts go, as the manual page's ENVIRONMENT section says:
// $XDG_STATE_HOME/joinkit, but $HOME/.local/state/joinkit when that is
// unset, empty or not an absolute path, and the password file's home folder
// where HOME is no absolute path either.
TEST(DraftFolder, FollowsXdgStateHomeElseTheHomeFolder) {
  const std::string passwd = PasswordFileHome();
  const struct {
    const char* State;  // nullptr: unset
    const char* Home;
    std::string Folder;
  } cases[] = {
      {"/srv/state", "/home/sysop", "/srv/state/joinkit"},
      {"/srv/state/", "/home/sysop", "/srv/state/joinkit"},
      {nullptr, "/home/sysop", "/home/sysop/.local/state/joinkit"},
      {"", "/home/sysop", "/home/sysop/.local/state/joinkit"},
      {"state", "/home/sysop", "/home/sysop/.local/state/joinkit"},
      {"./state", "/home/sysop", "/home/sysop/.local/state/joinkit"},
      {"~/state", "/home/sysop", "/home/sysop/.local/state/joinkit"},
      {nullptr, "sysop", passwd + "/.local/state/joinkit"},
      {nullptr, nullptr, passwd + "/.local/state/joinkit"},
      {"", "", passwd + "/.local/state/joinkit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("XDG_STATE_HOME=") + (c.State ? c.State : "(unset)") + " HOME=" +
                 (c.Home ? c.Home : "(unset)"));
    if (c.Folder.front() != '/') {
      ADD_FAILURE() << "the password file has no home folder for this user";
      continue;
    }
    EnvironmentPatch env;
    env.Set("XDG_STATE_HOME", c.State);
    env.Set("HOME", c.Home);
    EXPECT_EQ(DraftFolder(), c.Folder);
  }
}

// The three lines after the 36, for every value each can hold, both ways:
// what a record in that state writes, and what a draft written by hand with
// those lines gives back.
TEST_F(DraftTest, TheTrailerHoldsEveryAnswerAndEveryMailerRow) {
  struct Row {
    std::vector<size_t> Answered;
    int MailerRow;  // 0-based, as the list counts; -1: none
    const char* AnsweredLine;
    const char* MailerLine;
  };
  const Row rows[] = {
      {{}, -1, "Questions answered: none", "Mailer row: none"},
      {{1}, 0, "Questions answered: 1", "Mailer row: 1"},
      {{2}, 1, "Questions answered: 2", "Mailer row: 2"},
      {{3}, 9, "Questions answered: 3", "Mailer row: 10"},
      {{4}, 17, "Questions answered: 4", "Mailer row: 18"},
      {{1, 3}, 18, "Questions answered: 1 3", "Mailer row: 19"},  // Unlisted, the last of 19 rows
      {{2, 4}, -1, "Questions answered: 2 4", "Mailer row: none"},
      {{1, 2, 3, 4}, 18, "Questions answered: 1 2 3 4", "Mailer row: 19"},
  };
  VersionText = JoinkitVersion;
  const std::string application = dir_.Path() + "/TAVIX.APP";
  std::string lines;
  for (const auto& line : UntouchedApplicationLines()) lines += line + "\r\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.AnsweredLine) + ", " + row.MailerLine);
    const std::string trailer = "Joinkit draft of " + application + "\r\n" + row.AnsweredLine + "\r\n" +
                                row.MailerLine + "\r\n";
    ClearApplicantRecord();
    StartDraft(true, folder_, "TAVIX.APP");
    Progress = {};
    for (size_t q : row.Answered) Progress.Answered[q] = true;
    Progress.MailerRow = row.MailerRow;
    EXPECT_EQ(DraftText(), lines + trailer);

    ClearApplicantRecord();
    StartDraft(true, folder_, "TAVIX.APP");
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    std::ofstream(Draft.Path, std::ios::binary) << lines + trailer;
    const auto found = FindDraft();
    ASSERT_TRUE(found.Ok());
    for (size_t q = 1; q <= 4; ++q)
      EXPECT_EQ(found.Value().Saved.Progress.Answered[q],
                std::find(row.Answered.begin(), row.Answered.end(), q) != row.Answered.end())
          << "question " << q;
    EXPECT_EQ(found.Value().Saved.Progress.MailerRow, row.MailerRow);
    fs::remove(Draft.Path);
  }
  // Lines that no draft of this application holds: the draft is not offered.
  for (const char* wrong :
       {"Questions answered: 0\r\nMailer row: none", "Questions answered: 5\r\nMailer row: none",
        "Questions answered: \r\nMailer row: none", "Questions answered: 12\r\nMailer row: none",
        "Questions answered: none\r\nMailer row: 0", "Questions answered: none\r\nMailer row: 20",
        "Questions answered: none\r\nMailer row: ", "Questions answered: none\r\nMailer row: 1x"}) {
    SCOPED_TRACE(wrong);
    StartDraft(true, folder_, "TAVIX.APP");
    std::ofstream(Draft.Path, std::ios::binary)
        << lines + "Joinkit draft of " + application + "\r\n" + std::string(wrong) + "\r\n";
    EXPECT_FALSE(FindDraft().Ok());
  }
  StartDraft(true, folder_, "TAVIX.APP");
  std::ofstream(Draft.Path, std::ios::binary)
      << lines + "Joinkit draft of " + dir_.Path() + "/other/TAVIX.APP\r\nQuestions answered: none\r\nMailer row: none\r\n";
  EXPECT_FALSE(FindDraft().Ok()) << "another application's draft was offered";
}

// Two applications of the same name in different folders keep a draft each,
// named as the README says (TAVIX.APP-<hash>.draft), and each start offers
// its own.
TEST_F(DraftTest, ApplicationsOfTheSameNameInTwoFoldersKeepADraftEach) {
  const struct {
    const char* Folder;
    const char* Name;
  } apps[] = {{"north", "Ann North"}, {"south", "Bob South"}};
  for (const auto& app : apps) {
    fs::create_directory(app.Folder);
    KeyScript script;
    script.Keys({"Enter", "Enter"}).Type(app.Name).Keys({"Enter", "Ctrl-C"});
    HeadlessConsole console;
    console.Load(script);
    JoinkitRun run;
    run.KeepsDraft = true;
    run.DraftFolder = folder_;
    run.OutputPath = std::string(app.Folder) + "/TAVIX.APP";
    RunJoinkit(console, run);
    EXPECT_EQ(run.Status, 255);
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() != ".lock") names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 2u);
  for (const auto& name : names)
    EXPECT_TRUE(std::regex_match(name, std::regex("TAVIX\\.APP-[0-9a-f]{16}\\.draft"))) << name;
  EXPECT_NE(names[0], names[1]);
  for (const auto& app : {apps[1], apps[0]}) {
    SCOPED_TRACE(app.Folder);
    KeyScript script;
    script.Keys({"Enter", "Enter"});
    script.Check([&] { EXPECT_EQ(RowText(11, 27, 26 + static_cast<int>(std::strlen(app.Name))), app.Name); });
    script.Keys({"Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"});
    HeadlessConsole console;
    console.Load(script);
    JoinkitRun run;
    run.KeepsDraft = true;
    run.DraftFolder = folder_;
    run.OutputPath = std::string(app.Folder) + "/TAVIX.APP";
    RunJoinkit(console, run);
    EXPECT_EQ(run.Status, 0);
    EXPECT_NE(ReadFileBytes(run.OutputPath).find(std::string("Your Name    - ") + app.Name + "\r\n"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_empty(folder_));
}

// The pop-up names the draft's time in local time: a draft last kept at
// 12:30 UTC on 2 May 1996, seen five hours west of Greenwich.
TEST_F(DraftTest, TheOfferNamesTheDayAndTimeTheDraftWasLastKept) {
  LeaveADraft();
  std::string draft;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() == ".draft") draft = entry.path().string();
  ASSERT_NE(draft, "");
  const timespec times[2] = {{831040200, 0}, {831040200, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, draft.c_str(), times, 0), 0);
  EnvironmentPatch env;
  env.Set("TZ", "EST5");
  KeyScript script;
  script.Check([] {
    EXPECT_NE(RowText(12).find(" It was last kept on 1996-05-02 at 07:30. "), std::string::npos) << RowText(12);
  });
  script.Keys({"n", "Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"});
  EXPECT_EQ(Run(script).Status, 0);
}

}  // namespace

namespace {

// What another user could have put there is never taken up: a draft that is
// not the user's own, or one in a folder that others can write to (where
// anyone could have swapped it); one line after the run says why, and the
// run starts afresh without asking.
TEST_F(DraftTest, ADraftThatAnotherUserCouldHaveWrittenIsNeverLoaded) {
  const struct {
    const char* Name;
    bool RootOnly;
    std::function<std::string(const std::string& folder, const std::string& draft)> Spoil;  // gives the note
  } cases[] = {
      {"the draft is another user's", true,
       [](const std::string&, const std::string& draft) {
         EXPECT_EQ(chown(draft.c_str(), 12345, 12345), 0);
         return "the draft " + draft + " was not loaded: it belongs to another user";
       }},
      {"the folder is open to everyone", false,
       [](const std::string& folder, const std::string&) {
         chmod(folder.c_str(), 0777);
         return "no draft is kept or loaded: " + folder + " can be written by others";
       }},
      {"the folder is open to its group", false,
       [](const std::string& folder, const std::string&) {
         chmod(folder.c_str(), 0770);
         return "no draft is kept or loaded: " + folder + " can be written by others";
       }},
      {"the folder is another user's", true,
       [](const std::string& folder, const std::string&) {
         EXPECT_EQ(chown(folder.c_str(), 12345, 12345), 0);
         return "no draft is kept or loaded: " + folder + " belongs to another user";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.RootOnly && geteuid() != 0) continue;
    fs::remove_all(folder_);
    LeaveADraft();
    std::string draft;
    for (const auto& entry : fs::directory_iterator(folder_))
      if (entry.path().extension() == ".draft") draft = entry.path().string();
    const std::string note = c.Spoil(folder_, draft);
    KeyScript script;
    script.Check([] { EXPECT_TRUE(AboutPageShown()) << "the draft was offered"; });
    script.Keys({"Enter"});
    script.Check([] { EXPECT_EQ(RowText(11, 27, 34), "        ") << "the draft was loaded"; });
    script.Keys({"Ctrl-C"});
    const JoinkitRun run = Run(script, ResumeChoice::Always);
    EXPECT_EQ(run.Status, 255);
    EXPECT_EQ(run.DraftNote, note);
  }
}

}  // namespace

namespace {

// A run killed in the middle of a keep leaves its temporary file; the next
// run's keep takes its place and leaves none.
TEST_F(DraftTest, ATemporaryFileLeftByAKilledKeepIsReplaced) {
  LeaveADraft();
  std::string name;
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() == ".draft") name = entry.path().filename().string();
  const std::string temporary = folder_ + "/." + name + ".new";
  std::ofstream(temporary) << "half a draft";
  KeyScript script;
  script.Keys({"y", "Enter", "Enter", "Home", "Ctrl-End"}).Type("Joan").Keys({"Enter"});
  script.Check([&] {
    EXPECT_NE(DraftOnDisk().find("Your Name    - Joan"), std::string::npos) << DraftOnDisk();
    EXPECT_FALSE(fs::exists(temporary));
  });
  script.Keys({"Ctrl-C"});
  EXPECT_EQ(Run(script).Status, 255);
}

}  // namespace
