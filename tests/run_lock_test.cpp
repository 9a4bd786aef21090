// One run per application file: a second start on the same file, in a
// terminal of its own, is refused before it touches that terminal, and the
// first run's typing is kept whatever happens to it; a run killed outright
// leaves no lock behind, so the next start offers its draft.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fresh_directory.h"
#include "support/pty_program.h"
#include "support/screen_helpers.h"

namespace fs = std::filesystem;

namespace {

// A second process on the same state folder and working directory.
class Runs {
 public:
  Runs() : options_{.WorkingDirectory = work_.Path(), .Environment = {{"XDG_STATE_HOME", work_.Path() + "/state"}}} {}
  const PtyOptions& Options() const { return options_; }
  std::string Folder() const { return work_.Path() + "/state/joinkit"; }
  std::string Here() const { return fs::canonical(work_.Path()).string(); }
  const std::string& Work() const { return work_.Path(); }
  // The one draft in the folder, "" when there is none.
  std::string Draft() const {
    std::string found;
    if (fs::is_directory(Folder()))
      for (const auto& entry : fs::directory_iterator(Folder()))
        if (entry.path().extension() == ".draft") found = ReadFileBytes(entry.path().string());
    return found;
  }

 private:
  FreshDirectory work_{"joinkit-lock"};
  PtyOptions options_;
};

// Starts a second run to completion: its status and everything it wrote.
struct Ended {
  int Status;
  std::string Output;
};
Ended RunToTheEnd(const PtyOptions& options, const std::vector<std::string>& argv) {
  PtySession pty(options);
  if (!pty.Start(argv)) return {-1, ""};
  const int status = pty.Finish(5000);
  return {status, pty.Output()};
}

TEST(RunLock, ASecondRunOnTheSameFileIsRefusedAndTheFirstGoesOn) {
  Runs runs;
  PtySession first(runs.Options());
  ASSERT_TRUE(first.Start({JoinkitBinary()}));
  first.WaitForFirstFrame(kSettle);
  for (const char* key : {"Enter", "Enter"}) first.Type(key, kSettle);
  first.Send("Jane Doe\r");
  first.Await(kSettle, Clock::now());
  ASSERT_NE(runs.Draft().find("Your Name    - Jane Doe\r\n"), std::string::npos) << runs.Draft();

  // The same file by its name, by another path and through a link to its
  // folder: refused at once, with one line and nothing else on the terminal.
  fs::create_directory_symlink(runs.Work(), runs.Work() + "/alias");
  const std::string refusal = "joinkit: " + runs.Here() + "/TAVIX.APP is being filled in by another run of joinkit (process " +
                              std::to_string(first.Pid()) + "); finish that one first\r\n";
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{JoinkitBinary()}, {JoinkitBinary(), "-o", runs.Work() + "/./TAVIX.APP"},
        {JoinkitBinary(), "--output=alias/TAVIX.APP"}, {JoinkitBinary(), "--resume"}}) {
    SCOPED_TRACE(argv.back());
    const Ended second = RunToTheEnd(runs.Options(), argv);
    EXPECT_EQ(second.Status, 32);
    EXPECT_EQ(second.Output, refusal) << "the terminal was touched";
  }

  // Another file in the same folder is an application of its own.
  {
    PtySession other(runs.Options());
    ASSERT_TRUE(other.Start({JoinkitBinary(), "-o", "OTHER.APP"}));
    const StepOutput shown = other.WaitForFirstFrame(kSettle);
    EXPECT_NE(shown.Bytes.find("Please Press"), std::string::npos) << "the other file's run was refused";
    other.Signal(SIGTERM);
    EXPECT_EQ(other.Finish(), 128 + SIGTERM);
  }

  // The first run's typing is whole, and goes on being kept.
  first.Type("Down", kSettle);
  first.Type("Enter", kSettle);
  first.Send("1 Main St\r");
  first.Await(kSettle, Clock::now());
  EXPECT_NE(runs.Draft().find("Your Name    - Jane Doe\r\nAddress      - 1 Main St\r\n"), std::string::npos)
      << runs.Draft();

  // Killed outright, it holds nothing: the next start offers its draft.
  first.Signal(SIGKILL);
  EXPECT_EQ(first.Finish(), 128 + SIGKILL);
  PtySession next(runs.Options());
  ASSERT_TRUE(next.Start({JoinkitBinary()}));
  const StepOutput offered = next.WaitForFirstFrame(kSettle);
  EXPECT_NE(offered.Bytes.find("An application was interrupted"), std::string::npos);
  next.Type("y", kSettle);
  next.Type("Enter", kSettle);
  for (const char* key : {"Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"}) next.Type(key, kSettle);
  EXPECT_EQ(next.Finish(), 0);
  EXPECT_NE(ReadFileBytes(runs.Work() + "/TAVIX.APP").find("Address      - 1 Main St\r\n"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(runs.Folder()))
    EXPECT_EQ(entry.path().filename().string().rfind("TAVIX.APP", 0), std::string::npos)
        << entry.path() << " outlived the written application";
}

}  // namespace
