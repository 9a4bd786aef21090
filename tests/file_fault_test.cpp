// What the application file writer meets on a real disk: each fault stops the
// run with its I/O error number and line, and keeps what was already written.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/screen_helpers.h"

namespace fs = std::filesystem;

namespace {

struct FaultCase {
  const char* Name;
  std::function<void(const std::string& dir)> Arrange;
  std::vector<std::string> Wrapper;  // runs before the driver, given the directory
  int Status;
  const char* Report;
  std::function<void(const std::string& dir)> Check;
};

std::vector<std::string> DriverArgs() {
  std::vector<std::string> args = {JOINKIT_HEADLESS};
  for (const auto& k : UntouchedRunKeys()) args.push_back(k);
  return args;
}

std::string UntouchedFile() {
  ScratchDirectory dir;
  const auto r = RunProcess(DriverArgs(), {.WorkingDirectory = dir.Path()});
  EXPECT_EQ(r.Status, 0) << r.Err;
  return ReadFileBytes(dir.Path() + "/TAVIX.APP");
}

TEST(FileFaults, EachFaultStopsWithItsCodeAndKeepsWhatWasWritten) {
  if (geteuid() == 0) {
    ASSERT_TRUE(CanDropPrivileges()) << "setpriv is needed to test permissions as root";
  }
  const std::string complete = UntouchedFile();

  const FaultCase cases[] = {
      {"read-only TAVIX.APP",
       [](const std::string& d) {
         std::ofstream(d + "/TAVIX.APP") << "earlier application";
         chmod((d + "/TAVIX.APP").c_str(), 0444);
       },
       {}, 5, "Runtime error 005 at 0002:0011.\n",
       [](const std::string& d) { EXPECT_EQ(ReadFileBytes(d + "/TAVIX.APP"), "earlier application"); }},
      {"read-only directory", [](const std::string& d) { chmod(d.c_str(), 0555); }, {}, 5,
       "Runtime error 005 at 0002:0011.\n",
       [](const std::string& d) { EXPECT_FALSE(fs::exists(d + "/TAVIX.APP")); }},
      {"full disk", [](const std::string& d) { fs::create_symlink("/dev/full", d + "/TAVIX.APP"); }, {}, 101,
       "Runtime error 101 at 0002:0042.\n", nullptr},
      {"disk full part way", nullptr, {"prlimit", "--fsize=300"}, 101, "Runtime error 101 at 0002:0042.\n",
       [&](const std::string& d) { EXPECT_EQ(ReadFileBytes(d + "/TAVIX.APP"), complete.substr(0, 300)); }},
      {"directory named TAVIX.APP", [](const std::string& d) { fs::create_directory(d + "/TAVIX.APP"); }, {}, 5,
       "Runtime error 005 at 0002:0011.\n", nullptr},
      {"current directory removed", nullptr, {"sh", "-c", "cd \"$0\" && rmdir \"$0\" && exec \"$@\""}, 3,
       "Runtime error 003 at 0002:0011.\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory scratch;
    const std::string dir = scratch.Path() + "/run";
    fs::create_directory(dir);
    chmod(scratch.Path().c_str(), 0777);
    chmod(dir.c_str(), 0777);
    if (c.Arrange) c.Arrange(dir);
    std::vector<std::string> argv = c.Wrapper;
    if (!argv.empty() && argv[0] == "sh") argv.push_back(dir);
    for (const auto& a : DriverArgs()) argv.push_back(a);
    const auto r = RunProcess(argv, {.WorkingDirectory = argv[0] == "sh" ? scratch.Path() : dir, .Unprivileged = true});
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_EQ(r.Out, c.Report);
    EXPECT_EQ(r.Err, "");
    if (c.Check) c.Check(dir);
    chmod(dir.c_str(), 0777);
  }
}

}  // namespace
