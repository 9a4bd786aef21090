// The program's run from start to exit on the headless console.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/application_file.h"
#include "app/program.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/process.h"
#include "support/pty_session.h"
#include "support/screen_helpers.h"

namespace {

// The hook copies row 1 at each pause, so the nine snapshots show the dots appearing one by one. A
// page that wrote all its dots before pausing would still pass the row check after the loop but
// fail the one inside it.
TEST(ClosingPage, WritesItsLinesWithNineTimedDots) {
  HeadlessConsole console;
  StartHeadless(console);
  Console.CurrentAttr = 0x0B;
  std::vector<std::string> dotRows;
  console.OnPause = [&](const PauseRecord&) { dotRows.push_back(RowText(1, 1, 30)); };
  ShowClosingPage();
  ASSERT_EQ(console.Pauses().size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(console.Pauses()[i].DurationMs, 100);
    // The text before the dots is 19 characters, so 19 + (i + 1) + (10 - i) fills the 30 columns
    // read: one dot and ten blanks at i = 0, nine dots and two blanks at i = 8.
    EXPECT_EQ(dotRows[i], " Creating TAVIX.APP" + std::string(i + 1, '.') + std::string(10 - i, ' '));
  }
  EXPECT_EQ(RowText(1, 1, 30), " Creating TAVIX.APP.........  ");
  EXPECT_EQ(RowText(2, 1, 2), "  ");
  EXPECT_EQ(RowText(3, 1, 40), " Thank you for your interest in Tavix!  ");
  EXPECT_EQ(RowText(5, 1, 45), " If you have any questions please call us at ");
  EXPECT_EQ(RowText(7, 1, 73), " For a custom created copy of JOINKIT for your network please contact us!");
  // The page writes in whatever attribute was current when it was called, here the 0x0B set above.
  EXPECT_EQ(AttrAt(2, 3), 0x0B);
  EXPECT_EQ(ConsoleWhereY(), 8);
  EXPECT_EQ(ConsoleWhereX(), 1);
}

TEST(ProgramRun, UntouchedRunWritesTheFileAndEndsOnAClearedGreyScreen) {
  ScratchDirectory dir;
  HeadlessConsole console(UntouchedRunKeys());
  // Starts non-empty so that the check below proves a successful run clears the caller's report.
  std::string report = "stale";
  EXPECT_EQ(RunJoinkit(console, report), 0);
  EXPECT_EQ(report, "");
  const std::string file = ReadFileBytes(ApplicationFileName);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 36);
  ASSERT_EQ(console.Pauses().size(), 9u);
  // The first pause is expected at 0 ms and the last at 800, so on this console's clock nothing
  // before the dots may take time.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(console.Pauses()[i].AtMs, static_cast<int64_t>(100 * i));
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(AttrAt(1, row), 0x07);
    EXPECT_EQ(AttrAt(80, row), 0x07);
  }
}

TEST(ProgramRun, AnOutputFileGetsTheApplicationAndIsNamedOnTheClosingPage) {
  ScratchDirectory dir;
  std::filesystem::create_directory("out");
  HeadlessConsole console(UntouchedRunKeys());
  std::string closingRow;
  // Each pause overwrites the copy, which leaves the row as it stood at the ninth dot. It has to
  // be caught here because the screen is cleared by the time the run returns.
  console.OnPause = [&](const PauseRecord&) { closingRow = RowText(1); };
  JoinkitRun run;
  run.OutputPath = "out/harbor.app";
  RunJoinkit(console, run);
  EXPECT_EQ(run.Status, 0) << run.Report;
  EXPECT_EQ(ReadFileBytes("out/harbor.app"), ApplicationFileText());
  EXPECT_FALSE(std::filesystem::exists(ApplicationFileName));
  EXPECT_EQ(closingRow.substr(0, 34), " Creating out/harbor.app......... ");
}

// A write that fails at the end hands the whole application back, so that it
// can be shown instead of being lost; a stop before it hands back nothing.
TEST(ProgramRun, AFailedWriteAtTheEndHandsBackTheApplicationsLines) {
  ScratchDirectory dir;
  KeyScript script;
  script.Keys({"Enter", "Enter"}).Type("Jane").Keys({"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n"});
  HeadlessConsole console;
  console.Load(script);
  // A directory of that name appears once the run has begun, after the check.
  JoinkitRun run;
  run.OutputPath = "late";
  bool made = false;
  // The first key read makes the directory, so the path is still free when the run begins but
  // can't be opened as a file at the end. The flag stops later reads from trying again.
  console.OnKeyRead = [&](size_t) {
    if (!made) made = std::filesystem::create_directory("late");
  };
  RunJoinkit(console, run);
  EXPECT_EQ(run.Status, 5);
  EXPECT_EQ(run.Report, "Runtime error 005 at 0002:0011.");
  // An assertion that ends the test, since the next line indexes the vector and would read past
  // the end of an empty one.
  ASSERT_EQ(run.UnsavedLines.size(), static_cast<size_t>(AppLine::Count));
  EXPECT_EQ(run.UnsavedLines[AppLine::FullName], "Your Name    - Jane");

  // Reuses the same run object, still holding the lines of the first failure, while the directory
  // now exists from the start. The status is 5 again, but the old lines must be gone.
  HeadlessConsole early(UntouchedRunKeys());
  RunJoinkit(early, run);
  EXPECT_EQ(run.Status, 5);
  EXPECT_TRUE(run.UnsavedLines.empty());
}

// State left in globals by one run would show as a different file in the next. Run 0 supplies the
// reference text, and runs 1 and 2 are compared with it.
TEST(ProgramRun, RunsManyTimesInOneProcessFromTheSameStart) {
  ScratchDirectory dir;
  std::string first;
  for (int run = 0; run < 3; ++run) {
    HeadlessConsole console(UntouchedRunKeys());
    std::string report;
    ASSERT_EQ(RunJoinkit(console, report), 0);
    const std::string file = ReadFileBytes(ApplicationFileName);
    if (run == 0) first = file;
    EXPECT_EQ(file, first);
  }
}

TEST(ProgramRun, CtrlBreakInAFormStopsWith255AndWritesNoFile) {
  ScratchDirectory dir;
  HeadlessConsole console({"Enter", "Enter", "a", "Ctrl-C", "Enter"});
  std::string report;
  EXPECT_EQ(RunJoinkit(console, report), 255);
  EXPECT_EQ(report, "");
  // Ctrl-C is the fourth of five keys, so exactly the last Enter stays unread.
  EXPECT_EQ(console.KeysLeft(), 1u);
  EXPECT_FALSE(std::filesystem::exists(ApplicationFileName));
  // Row 11 is the first field of the Personal form, whose frame starts at row 9. The break is
  // echoed there as ^C after the typed letter.
  EXPECT_NE(RowText(11).find("a^C"), std::string::npos) << RowText(11);
}

// Standard input that is no terminal is read line by line; here it ends at
// once, before any answer.
TEST(Program, AsksLineByLineWithoutATerminal) {
  ScratchDirectory dir;
  const auto r = RunProcess({JOINKIT_BINARY}, {.WorkingDirectory = dir.Path()});
  EXPECT_EQ(r.Status, 161);
  EXPECT_EQ(r.Out.find("Runtime error"), std::string::npos) << r.Out;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/TAVIX.APP"));
}

// The full screen (a terminal type that can show it, no ACCESSIBLE) on a
// terminal's keyboard needs the terminal's screen too.
TEST(Program, RefusesToRunWhenOutputIsNotATerminal) {
  ScratchDirectory dir;
  int master = -1, slave = -1;
  ASSERT_TRUE(OpenPty(80, 25, master, slave));
  const auto r = RunProcess({"env", "-u", "ACCESSIBLE", "TERM=xterm", JOINKIT_BINARY},
                            {.WorkingDirectory = dir.Path(), .StdinPath = ttyname(slave)});
  close(master);
  close(slave);
  EXPECT_EQ(r.Status, 160);
  EXPECT_EQ(r.Out, "Runtime error 160 at 0001:0004.\n");
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
}

}  // namespace
