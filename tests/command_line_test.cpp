// The program's command line, run without a terminal: what each option and
// each mistake prints, where, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/version.h"
#include "support/process.h"
#include "support/screen_helpers.h"

namespace {

const std::string kHint = "Try 'joinkit --help' for more information.\n";
const std::string kLinesStart = "Joinkit was written and is supported by:\n";
const std::string kInputEnded = "joinkit: the input ended before the application was complete.\n";

// Out and OutEnd are compared only with the start and end of standard output, so long help text
// need not be repeated here. Err must match completely. An empty Out means that nothing at all may
// be printed there.
struct CommandCase {
  std::vector<std::string> Args;
  int Status;
  std::string Out;  // the start of standard output
  std::string Err;  // all of standard error
  std::string OutEnd = {};  // the end of standard output
};

std::string Version() { return std::string("joinkit ") + JoinkitVersion + "\n"; }

// All of --version: the version, the copyright, the licence and the warranty.
std::string VersionText() {
  return Version() + JoinkitCopyright + ".\n" +
         "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

// The end of --help: where to report bugs.
std::string HelpEnd() {
  return std::string("\nReport bugs to: <") + JoinkitBugReports + ">\nJoinkit home page: <" + JoinkitHomepage + ">\n";
}

TEST(CommandLine, EachOptionAndMistakeAnswersWithoutATerminal) {
  const std::string usage = "Usage: joinkit [OPTION]...\n";
  const CommandCase cases[] = {
      {{"--help"}, 0, usage, "", HelpEnd()},
      {{"-h"}, 0, usage, "", HelpEnd()},
      {{"--he"}, 0, usage, "", HelpEnd()},
      {{"stray", "--help"}, 0, usage, "", HelpEnd()},
      {{"--version"}, 0, VersionText(), "", VersionText()},
      {{"-V"}, 0, VersionText(), "", VersionText()},
      {{"--vers"}, 0, VersionText(), "", VersionText()},
      {{"--frobnicate"}, 2, "", "joinkit: unrecognized option '--frobnicate'\n" + kHint},
      {{"-x"}, 2, "", "joinkit: invalid option -- 'x'\n" + kHint},
      {{"stray"}, 2, "", "joinkit: extra operand 'stray'\n" + kHint},
      {{"-o", "a.app", "stray"}, 2, "", "joinkit: extra operand 'stray'\n" + kHint},
      {{"--", "--help"}, 2, "", "joinkit: extra operand '--help'\n" + kHint},
      {{"-o"}, 2, "", "joinkit: option requires an argument -- 'o'\n" + kHint},
      {{"--output"}, 2, "", "joinkit: option '--output' requires an argument\n" + kHint},
      {{"--output="}, 2, "", "joinkit: the output file name is empty\n" + kHint},
      {{"--help=yes"}, 2, "", "joinkit: option '--help' doesn't allow an argument\n" + kHint},
      {{"--edit="}, 2, "", "joinkit: the file name to edit is empty\n" + kHint},
      {{"-e"}, 2, "", "joinkit: option requires an argument -- 'e'\n" + kHint},
      {{"--resume", "--no-resume"}, 2, "", "joinkit: options '--resume' and '--no-resume' exclude each other\n" + kHint},
      {{"--resume=yes"}, 2, "", "joinkit: option '--resume' doesn't allow an argument\n" + kHint},
      {{"--edit=gone.app"}, 2, "", "joinkit: gone.app: cannot be read: No such file or directory\n"},
      // A good command line goes on to the line mode (standard input is no
      // terminal), whose input ends at once.
      {{"--no-resume", "--output=a.app"}, 161, kLinesStart, kInputEnded},
      {{"--output=a.app"}, 161, kLinesStart, kInputEnded},
      {{"--plain"}, 161, kLinesStart, kInputEnded},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.Args) shown += " " + a;
    SCOPED_TRACE("joinkit" + shown);
    ScratchDirectory dir;
    std::vector<std::string> argv = {JOINKIT_BINARY};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    const auto r = RunProcess(argv, {.WorkingDirectory = dir.Path()});
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_EQ(r.Out.substr(0, c.Out.size()), c.Out) << r.Out;
    if (c.Out.empty()) {
      EXPECT_EQ(r.Out, "");
    }
    if (r.Out.size() >= c.OutEnd.size()) {
      EXPECT_EQ(r.Out.substr(r.Out.size() - c.OutEnd.size()), c.OutEnd) << r.Out;
    } else {
      ADD_FAILURE() << "standard output is shorter than its expected end:\n" << r.Out;
    }
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/a.app"));
  }
}

TEST(CommandLine, HelpNamesEveryOption) {
  const auto help = RunProcess({JOINKIT_BINARY, "--help"});
  for (const char* option : {"-o, --output=FILE", "-e, --edit=FILE", "--resume", "--no-resume", "--plain", "--terminal-report", "-h, --help", "-V, --version", "TAVIX.APP"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option << " is missing from\n" << help.Out;
}

// The program's output may be a closed pipe or a full disk; --help then fails.
TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  // The shell receives the program's path as $0, and the quotes keep a path with spaces in one
  // piece. Writes to /dev/full fail with a full-disk error, so the program has to notice that and
  // turn it into its exit status.
  const auto r = RunProcess({"sh", "-c", "\"$0\" --help > /dev/full", JOINKIT_BINARY});
  EXPECT_NE(r.Status, 0);
}

}  // namespace
