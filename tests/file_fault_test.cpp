// What the application file writer meets on a real disk: each fault stops the
// run with its I/O error number and line, and keeps what was already written;
// a place that cannot take the file stops the run before anything is typed.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

#include "support/fresh_directory.h"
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

// A directory "run" inside a scratch one, both open to the unprivileged user
// the runs drop to; a case may take rights away, and they come back before
// the scratch directory is removed.
class RunDirectory {
 public:
  RunDirectory() : path_(scratch_.Path() + "/run") {
    fs::create_directory(path_);
    chmod(scratch_.Path().c_str(), 0777);
    chmod(path_.c_str(), 0777);
  }
  ~RunDirectory() { chmod(path_.c_str(), 0777); }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Parent() const { return scratch_.Path(); }

 private:
  ScratchDirectory scratch_;
  std::string path_;
};

// The runs drop to a user that may not reach the build folder (a checkout in
// root's home folder, mode 700), so they start a copy of the driver kept in a
// folder that every user can enter.
class ReachableDriver {
 public:
  ReachableDriver() : dir_("joinkit-driver"), path_(dir_.Path() + "/joinkit_headless") {
    fs::copy_file(JOINKIT_HEADLESS, path_);
    chmod(dir_.Path().c_str(), 0755);
    chmod(path_.c_str(), 0755);
  }

  const std::string& Path() const { return path_; }

 private:
  FreshDirectory dir_;
  std::string path_;
};

const std::string& Driver() {
  static const ReachableDriver driver;
  return driver.Path();
}

std::vector<std::string> DriverArgs() {
  std::vector<std::string> args = {Driver()};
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
    RunDirectory run;
    const std::string& dir = run.Path();
    if (c.Arrange) c.Arrange(dir);
    std::vector<std::string> argv = c.Wrapper;
    if (!argv.empty() && argv[0] == "sh") argv.push_back(dir);
    for (const auto& a : DriverArgs()) argv.push_back(a);
    const auto r = RunProcess(argv, {.WorkingDirectory = argv[0] == "sh" ? run.Parent() : dir, .Unprivileged = true});
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_EQ(r.Out, c.Report);
    EXPECT_EQ(r.Err, "");
    if (c.Check) c.Check(dir);
  }
}

// The same places, found before the about page: the run reads no key at all
// (a key read would end the driver with "the key script ran out").
TEST(FileFaults, AnUnwritablePlaceStopsBeforeTheAboutPageWithTheSameCode) {
  if (geteuid() == 0) {
    ASSERT_TRUE(CanDropPrivileges()) << "setpriv is needed to test permissions as root";
  }
  struct PlaceCase {
    const char* Name;
    std::function<void(const std::string& dir)> Arrange;
    std::string Output;  // --output, relative to the run's directory; empty for TAVIX.APP
    int Status;
    const char* Report;
    std::function<void(const std::string& dir)> Check;
  };
  const PlaceCase cases[] = {
      {"read-only TAVIX.APP",
       [](const std::string& d) {
         std::ofstream(d + "/TAVIX.APP") << "earlier application";
         chmod((d + "/TAVIX.APP").c_str(), 0444);
       },
       "", 5, "Runtime error 005 at 0002:0011.\n",
       [](const std::string& d) { EXPECT_EQ(ReadFileBytes(d + "/TAVIX.APP"), "earlier application"); }},
      {"read-only directory", [](const std::string& d) { chmod(d.c_str(), 0555); }, "", 5,
       "Runtime error 005 at 0002:0011.\n", [](const std::string& d) { EXPECT_FALSE(fs::exists(d + "/TAVIX.APP")); }},
      {"directory named TAVIX.APP", [](const std::string& d) { fs::create_directory(d + "/TAVIX.APP"); }, "", 5,
       "Runtime error 005 at 0002:0011.\n", nullptr},
      {"missing directory for --output", nullptr, "missing/joinkit.app", 3, "Runtime error 003 at 0002:0011.\n",
       [](const std::string& d) { EXPECT_FALSE(fs::exists(d + "/missing")); }},
      {"--output names a file as its directory",
       [](const std::string& d) { std::ofstream(d + "/plain") << "x"; }, "plain/joinkit.app", 3,
       "Runtime error 003 at 0002:0011.\n", nullptr},
      {"--output into a read-only directory",
       [](const std::string& d) {
         fs::create_directory(d + "/locked");
         chmod((d + "/locked").c_str(), 0555);
       },
       "locked/joinkit.app", 5, "Runtime error 005 at 0002:0011.\n",
       [](const std::string& d) { EXPECT_FALSE(fs::exists(d + "/locked/joinkit.app")); }},
      {"FIFO without a reader",
       [](const std::string& d) {
         mkfifo((d + "/TAVIX.APP").c_str(), 0666);
         chmod((d + "/TAVIX.APP").c_str(), 0666);
       },
       "", 152,
       "Runtime error 152 at 0002:0011.\n", nullptr},
      {"socket named TAVIX.APP",
       [](const std::string& d) {
         const std::string path = d + "/TAVIX.APP";
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(path.size(), sizeof address.sun_path) << path;
         path.copy(address.sun_path, path.size());
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
         close(fd);
         chmod(path.c_str(), 0666);
       },
       "", 152, "Runtime error 152 at 0002:0011.\n",
       [](const std::string& d) { EXPECT_TRUE(fs::is_socket(d + "/TAVIX.APP")); }},
      {"dangling link into a missing directory",
       [](const std::string& d) { fs::create_symlink("gone/joinkit.app", d + "/TAVIX.APP"); }, "", 3,
       "Runtime error 003 at 0002:0011.\n", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RunDirectory run;
    const std::string& dir = run.Path();
    if (c.Arrange) c.Arrange(dir);
    // A run that blocked for good would be ended by timeout (status 124).
    std::vector<std::string> argv = {"timeout", "20", Driver()};
    if (!c.Output.empty()) argv.push_back("--output=" + c.Output);
    const auto r = RunProcess(argv, {.WorkingDirectory = dir, .Unprivileged = true});
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_EQ(r.Out, c.Report);
    EXPECT_EQ(r.Err, "") << "the run read a key before it stopped";
    if (c.Check) c.Check(dir);
  }
  {
    SCOPED_TRACE("current directory removed");
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0777);
    const auto r = RunProcess({"sh", "-c", "mkdir run && cd run && rmdir ../run && exec \"$0\"", Driver()},
                              {.WorkingDirectory = scratch.Path(), .Unprivileged = true});
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_EQ(r.Out, "Runtime error 003 at 0002:0011.\n");
    EXPECT_EQ(r.Err, "");
  }
}

// A FIFO with a reader is held open from the check to the write, so the
// reader sees the whole application and no early end of file.
TEST(FileFaults, AFifoWithAReaderGetsTheWholeApplication) {
  const std::string complete = UntouchedFile();
  ScratchDirectory dir;
  const std::string fifo = dir.Path() + "/TAVIX.APP";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  std::string received;
  std::thread reader([&] {
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0) break;  // every writer has closed
      received.append(buf, static_cast<size_t>(n));
    }
    close(fd);
  });
  const auto r = RunProcess(DriverArgs(), {.WorkingDirectory = dir.Path()});
  reader.join();
  EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
  EXPECT_EQ(received, complete);
}

// The kernel's protected-symlinks, protected-regular and protected-FIFOs
// rules, kept even where the kernel has them off: in a sticky world-writable
// directory a link is followed, and a file or FIFO written, only when it
// belongs to the caller or to the directory's owner. A refused one is found
// before the about page and left as it was.
TEST(FileFaults, ALinkOrFilePlantedByAnotherUserInASharedDirectoryIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "links and files owned by other users need root to make";
  ASSERT_TRUE(CanDropPrivileges());
  const std::string complete = UntouchedFile();
  constexpr uid_t kCaller = 65534;  // the user the runs drop to
  constexpr uid_t kStranger = 12345;
  enum class Planted { Link, File, Fifo };
  struct PlantCase {
    const char* Name;
    Planted What;
    mode_t DirectoryMode;
    uid_t Owner;
    bool Written;
  };
  const PlantCase cases[] = {
      {"another user's link in a sticky world-writable directory", Planted::Link, 01777, kStranger, false},
      {"the caller's own link there", Planted::Link, 01777, kCaller, true},
      {"the directory owner's link there", Planted::Link, 01777, 0, true},
      {"another user's link in a directory that is not sticky", Planted::Link, 0777, kStranger, true},
      {"another user's 0666 file in a sticky world-writable directory", Planted::File, 01777, kStranger, false},
      {"the caller's own file there", Planted::File, 01777, kCaller, true},
      {"the directory owner's 0666 file there", Planted::File, 01777, 0, true},
      {"another user's 0666 file in a directory that is not sticky", Planted::File, 0777, kStranger, true},
      {"another user's FIFO in a sticky world-writable directory", Planted::Fifo, 01777, kStranger, false},
      // Sticky but writable by its group alone: the kernel's rules leave it
      // be, and so does the program.
      {"another user's link in a sticky directory no one else can write", Planted::Link, 01775, kStranger, true},
      {"another user's 0666 file in a sticky directory no one else can write", Planted::File, 01775, kStranger, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string shared = scratch.Path() + "/shared";
    const std::string planted = shared + "/TAVIX.APP";
    fs::create_directory(shared);
    chmod(shared.c_str(), c.DirectoryMode);
    // What a refused run must leave alone: the link's target, or the file.
    std::string kept = planted;
    if (c.What == Planted::Link) {
      kept = scratch.Path() + "/precious";
      std::ofstream(kept) << "precious";
      chmod(kept.c_str(), 0666);
      fs::create_symlink(kept, planted);
    } else if (c.What == Planted::File) {
      std::ofstream(planted) << "precious";
      chmod(planted.c_str(), 0666);
    } else {
      mkfifo(planted.c_str(), 0666);
      chmod(planted.c_str(), 0666);
    }
    ASSERT_EQ(lchown(planted.c_str(), c.Owner, c.Owner), 0);
    const auto r = RunProcess(c.Written ? DriverArgs() : std::vector<std::string>{Driver()},
                              {.WorkingDirectory = shared, .Unprivileged = true});
    if (c.Written) {
      EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
      EXPECT_EQ(ReadFileBytes(kept), complete);
    } else {
      EXPECT_EQ(r.Status, 5) << r.Err;
      EXPECT_EQ(r.Out, "Runtime error 005 at 0002:0011.\n");
      EXPECT_EQ(r.Err, "") << "the run read a key before it stopped";
      if (c.What != Planted::Fifo) {
        EXPECT_EQ(ReadFileBytes(kept), "precious");
      }
    }
  }
}

// The rule holds for every link on the way, not only the last name: a
// folder on the way to --output that is another user's link in a shared
// directory is refused as a link in place of the file would be.
TEST(FileFaults, ALinkPlantedByAnotherUserAsAFolderOnTheWayIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "links owned by other users need root to make";
  ASSERT_TRUE(CanDropPrivileges());
  const std::string complete = UntouchedFile();
  constexpr uid_t kCaller = 65534;  // the user the runs drop to
  constexpr uid_t kStranger = 12345;
  const struct {
    const char* Name;
    uid_t LinkOwner;
    std::string Output;  // from the scratch folder
    bool Written;
  } cases[] = {
      {"another user's link as the folder of the file", kStranger, "shared/dir/TAVIX.APP", false},
      {"another user's link further up the way", kStranger, "shared/dir/sub/TAVIX.APP", false},
      {"the same reached through ..", kStranger, "shared/../shared/dir/sub/../TAVIX.APP", false},
      {"the caller's own link there", kCaller, "shared/dir/sub/TAVIX.APP", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory scratch;
    chmod(scratch.Path().c_str(), 0755);
    const std::string shared = scratch.Path() + "/shared";
    const std::string target = scratch.Path() + "/target";
    fs::create_directories(target + "/sub");
    for (const std::string& dir : {target, target + "/sub"}) ASSERT_EQ(chown(dir.c_str(), kCaller, kCaller), 0);
    fs::create_directory(shared);
    chmod(shared.c_str(), 01777);
    fs::create_symlink(target, shared + "/dir");
    ASSERT_EQ(lchown((shared + "/dir").c_str(), c.LinkOwner, c.LinkOwner), 0);
    std::vector<std::string> argv = DriverArgs();
    argv.insert(argv.begin() + 1, "--output=" + c.Output);
    const auto r = RunProcess(argv, {.WorkingDirectory = scratch.Path(), .Unprivileged = true});
    const std::string written = ReadFileBytes(scratch.Path() + "/" + c.Output);
    if (c.Written) {
      EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
      EXPECT_EQ(written, complete);
    } else {
      EXPECT_EQ(r.Status, 5) << r.Err;
      EXPECT_EQ(r.Out, "Runtime error 005 at 0002:0011.\n");
      EXPECT_EQ(written, "") << "the application went through the link";
    }
  }
}

// The draft keeps the same rule for its folder: a link planted in place of
// $XDG_STATE_HOME/joinkit in a shared directory is followed only when it is
// the caller's or the directory owner's; a refused one is told after the run,
// which goes on, and its target gets nothing.
TEST(FileFaults, TheDraftIsNeverKeptThroughALinkPlantedByAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "links owned by other users need root to make";
  ASSERT_TRUE(CanDropPrivileges());
  constexpr uid_t kCaller = 65534;  // the user the runs drop to
  constexpr uid_t kStranger = 12345;
  struct LinkCase {
    const char* Name;
    mode_t DirectoryMode;
    uid_t LinkOwner;
    bool Followed;
    bool Link = true;  // else the drafts' folder itself, owned by LinkOwner
  };
  const LinkCase cases[] = {
      {"another user's link in a sticky world-writable directory", 01777, kStranger, false},
      {"the caller's own link there", 01777, kCaller, true},
      {"the directory owner's link there", 01777, 0, true},
      {"another user's link in a directory that is not sticky", 0777, kStranger, true},
      {"another user's link in a sticky directory no one else can write", 01775, kStranger, true},
      // No link, but a folder that another user can read: refused all the same.
      {"another user's drafts folder, open to everyone", 0755, kStranger, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RunDirectory run;
    const std::string shared = run.Parent() + "/shared";
    const std::string target = run.Parent() + "/target";
    fs::create_directory(shared);
    chmod(shared.c_str(), c.DirectoryMode);
    fs::create_directory(target);
    if (c.Link) {
      ASSERT_EQ(chown(target.c_str(), kCaller, kCaller), 0);
      chmod(target.c_str(), 0700);
      fs::create_symlink(target, shared + "/joinkit");
    } else {
      chmod(target.c_str(), 0777);
      fs::rename(target, shared + "/joinkit");
      fs::create_directory_symlink(shared + "/joinkit", target);
    }
    ASSERT_EQ(lchown((shared + "/joinkit").c_str(), c.LinkOwner, c.LinkOwner), 0);
    // A name typed and kept, then Ctrl-C: the draft stays where it went.
    const auto r = RunProcess({"env", "XDG_STATE_HOME=" + shared, Driver(), "--keep-draft", "Enter", "Enter", "J",
                               "a", "n", "e", "Enter", "Ctrl-C"},
                              {.WorkingDirectory = run.Path(), .Unprivileged = true});
    EXPECT_EQ(r.Status, 255) << r.Err;
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(target))
      if (entry.path().extension() == ".draft") kept.push_back(ReadFileBytes(entry.path().string()));
    if (c.Followed) {
      EXPECT_EQ(r.Err, "");
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_NE(kept[0].find("\r\nYour Name    - Jane\r\n"), std::string::npos);
    } else {
      const std::string why = c.Link ? "lies behind a link of another user's" : "belongs to another user";
      EXPECT_EQ(r.Err, "joinkit: no draft is kept or loaded: " + shared + "/joinkit " + why + "\n");
      EXPECT_TRUE(fs::is_empty(target)) << "the draft or its lock went through the link";
    }
  }
}

// A run of the driver with the file-call shim preloaded, watching the
// drafts' folder: a name kept, then a street that the shim may make fail,
// then Ctrl-C. What the shim wrote down comes back in `calls`.
ProcessResult RunWatchingTheDrafts(const std::string& work, const std::string& fail, std::string& calls) {
  const std::string folder = work + "/state/joinkit";
  const std::string log = work + "/calls";
  const char* asan = std::getenv("ASAN_OPTIONS");
  const auto r = RunProcess({"env", std::string("LD_PRELOAD=") + JOINKIT_FILE_CALL_SHIM, "JOINKIT_SHIM_FOLDER=" + folder,
                             "JOINKIT_SHIM_LOG=" + log, "JOINKIT_SHIM_FAIL=" + fail, "XDG_STATE_HOME=" + work + "/state",
                             // The shim comes before the sanitizer's runtime.
                             std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0",
                             Driver(), "--keep-draft", "Enter", "Enter", "J", "a", "n", "e", "Enter", "Down", "Enter",
                             "M", "a", "i", "n", "Enter", "Ctrl-C"},
                            {.WorkingDirectory = work});
  calls = ReadFileBytes(log);
  // The draft's own name varies with the folder it is for.
  calls = std::regex_replace(calls, std::regex("TAVIX\\.APP-[0-9a-f]{16}\\.draft"), "draft");
  return r;
}

// Each keep of the draft as it reaches the disk: the whole text written to
// a temporary file, that file flushed, renamed over the draft, and then the
// folder flushed so that the rename lasts too; nothing else in the folder.
TEST(DraftOnDisk, EachKeepWritesFlushesRenamesThenFlushesTheFolder) {
  ScratchDirectory work;
  std::string calls;
  const auto r = RunWatchingTheDrafts(work.Path(), "", calls);
  EXPECT_EQ(r.Status, 255) << r.Err;
  const std::string keep = "write temporary\nfsync temporary\nrename temporary draft\nfsync folder\n";
  EXPECT_EQ(calls, keep + keep);
}

// A keep that fails once its temporary file exists (the disk full as it is
// written, flushed or renamed) leaves the draft kept before it as it was and
// no temporary file behind, and is told once after the run.
TEST(DraftOnDisk, AKeepThatFailsLeavesTheLastDraftAndNoTemporaryFile) {
  for (const char* fail : {"write:2", "fsync:2", "rename:2"}) {
    SCOPED_TRACE(fail);
    ScratchDirectory work;
    std::string calls;
    const auto r = RunWatchingTheDrafts(work.Path(), fail, calls);
    EXPECT_EQ(r.Status, 255) << r.Err;
    const std::string folder = work.Path() + "/state/joinkit";
    EXPECT_EQ(r.Err, "joinkit: the draft could not be kept in " + folder + ": No space left on device\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() != ".lock") names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u) << "a temporary file was left behind: " << names.back();
    EXPECT_TRUE(std::regex_match(names[0], std::regex("TAVIX\\.APP-[0-9a-f]{16}\\.draft"))) << names[0];
    const std::string draft = ReadFileBytes(folder + "/" + names[0]);
    EXPECT_NE(draft.find("\r\nYour Name    - Jane\r\nAddress      - \r\n"), std::string::npos) << draft;
  }
}

}  // namespace
