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

struct CommandCase {
  std::vector<std::string> Args;
  int Status;
  std::string Out;  // the start of standard output
  std::string Err;  // all of standard error
};

std::string Version() { return std::string("joinkit ") + JoinkitVersion + "\n"; }

TEST(CommandLine, EachOptionAndMistakeAnswersWithoutATerminal) {
  const std::string usage = "Usage: joinkit [OPTION]...\n";
  const CommandCase cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--he"}, 0, usage, ""},
      {{"stray", "--help"}, 0, usage, ""},
      {{"--version"}, 0, Version(), ""},
      {{"-V"}, 0, Version(), ""},
      {{"--vers"}, 0, Version(), ""},
      {{"--frobnicate"}, 2, "", "joinkit: unrecognized option '--frobnicate'\n" + kHint},
      {{"-x"}, 2, "", "joinkit: invalid option -- 'x'\n" + kHint},
      {{"stray"}, 2, "", "joinkit: extra operand 'stray'\n" + kHint},
      {{"-o", "a.app", "stray"}, 2, "", "joinkit: extra operand 'stray'\n" + kHint},
      {{"--", "--help"}, 2, "", "joinkit: extra operand '--help'\n" + kHint},
      {{"-o"}, 2, "", "joinkit: option requires an argument -- 'o'\n" + kHint},
      {{"--output"}, 2, "", "joinkit: option '--output' requires an argument\n" + kHint},
      {{"--output="}, 2, "", "joinkit: the output file name is empty\n" + kHint},
      {{"--help=yes"}, 2, "", "joinkit: option '--help' doesn't allow an argument\n" + kHint},
      // A good command line goes on to the terminal, which is not there.
      {{"--output=a.app"}, 161, "Runtime error 161 at 0001:0003.\n",
       "joinkit: standard input is not a terminal; run it in a terminal.\n"},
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
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/a.app"));
  }
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionGivesANotice) {
  const auto help = RunProcess({JOINKIT_BINARY, "--help"});
  for (const char* option : {"-o, --output=FILE", "-h, --help", "-V, --version", "TAVIX.APP"})
    EXPECT_NE(help.Out.find(option), std::string::npos) << option << " is missing from\n" << help.Out;
  const auto version = RunProcess({JOINKIT_BINARY, "--version"});
  EXPECT_GT(version.Out.size(), Version().size()) << "no notice after the version line";
  EXPECT_EQ(version.Out.back(), '\n');
}

// The program's output may be a closed pipe or a full disk; --help then fails.
TEST(CommandLine, HelpThatCannotBeWrittenFails) {
  const auto r = RunProcess({"sh", "-c", "\"$0\" --help > /dev/full", JOINKIT_BINARY});
  EXPECT_NE(r.Status, 0);
}

}  // namespace
