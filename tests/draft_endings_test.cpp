// Whatever ends the real program part way through an application, the next
// start offers the draft, and going on with it writes what was kept.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/application_file.h"
#include "support/fresh_directory.h"
#include "support/pty_program.h"
#include "support/screen_helpers.h"

namespace fs = std::filesystem;

namespace {

// A row of what the terminal shows, glyphs outside ASCII as '?'.
std::string ShownRow(const TerminalEmulator& screen, int row) {
  std::string text;
  for (const auto& cell : screen.Cells[row - 1]) text += cell.Glyph < 0x80 ? static_cast<char>(cell.Glyph) : '?';
  return text;
}

bool Shows(const PtySession& pty, const std::string& what) {
  TerminalEmulator screen;
  screen.Feed(pty.Output());
  for (int row = 1; row <= ScreenRows; ++row)
    if (ShownRow(screen, row).find(what) != std::string::npos) return true;
  return false;
}

// Types each key once the screen has settled; a text (one with a space in
// it) goes in one write, as a paste would.
void TypeKeys(PtySession& pty, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    if (key.size() > 1 && key.find(' ') != std::string::npos) {
      const auto from = Clock::now();
      pty.Send(key);
      pty.Await(kSettle, from);
    } else {
      pty.Type(key, kSettle);
    }
  }
}

std::vector<std::string> FirstLines(const std::string& bytes) {
  std::vector<std::string> lines;
  SplitCrLfLines(bytes, lines);
  if (lines.size() > AppLine::Count) lines.resize(AppLine::Count);
  return lines;
}

struct Ending {
  const char* Name;
  int Signal;  // 0: the pty's master is closed
  int Status;
};

TEST(DraftEndings, EachEndingLeavesADraftThatTheNextStartGoesOnWith) {
  const Ending endings[] = {
      {"hangup (SIGHUP)", SIGHUP, 161}, {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGKILL", SIGKILL, 128 + SIGKILL},
      {"SIGSEGV", SIGSEGV, 128 + SIGSEGV}, {"closing the pty master", 0, 161},
  };
  std::printf("| ending | status | draft kept | offered next start | resumed file's typed lines = kept |\n");
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.Name);
    const FreshDirectory work("joinkit-draft");
    const std::string folder = work.Path() + "/state/joinkit";
    PtyOptions options{.WorkingDirectory = work.Path(), .Environment = {{"XDG_STATE_HOME", work.Path() + "/state"}}};
    std::string draft;
    {
      PtySession pty(options);
      ASSERT_TRUE(pty.Start({JoinkitBinary()}));
      pty.WaitForFirstFrame(kSettle);
      // The about page, Esc out of the first form, three fields of the second.
      TypeKeys(pty, {"Enter", "Esc", "Enter", "Harbor Lights", "Enter", "Down", "Enter", "555 0100 x", "Enter",
                     "Down", "Enter", "V.34 28800 ", "Enter", "Down"});
      ASSERT_TRUE(pty.Running());
      if (ending.Signal != 0)
        pty.Signal(ending.Signal);
      else
        pty.HangUp();
      EXPECT_EQ(pty.Finish(), ending.Status);
      ASSERT_TRUE(fs::is_directory(folder));
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".draft") draft = ReadFileBytes(entry.path().string());
    }
    const bool kept = draft.find("\r\nBBS Name     - Harbor Lights\r\nBBS Phone  1 - 555 0100 x\r\n"
                                 "Modem Type 1 - V.34 28800 \r\n") != std::string::npos;
    EXPECT_TRUE(kept) << draft;

    PtySession pty(options);
    ASSERT_TRUE(pty.Start({JoinkitBinary()}));
    pty.WaitForFirstFrame(kSettle);
    const bool offered = Shows(pty, "An application was interrupted before it was written.");
    EXPECT_TRUE(offered);
    TypeKeys(pty, {"y", "Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"});
    EXPECT_EQ(pty.Finish(), 0);
    const std::string file = ReadFileBytes(work.Path() + "/TAVIX.APP");
    const bool same = !file.empty() && FirstLines(file) == FirstLines(draft);
    EXPECT_TRUE(same) << file;
    EXPECT_TRUE(fs::is_empty(folder)) << "the draft outlived the written application";
    std::printf("| %s | %d | %s | %s | %s |\n", ending.Name, ending.Status, kept ? "yes" : "no",
                offered ? "yes" : "no", same ? "yes" : "no");
  }
}

// The one draft in the folder, "" when there is none; its mode in *mode.
std::string DraftIn(const std::string& folder, mode_t* mode = nullptr) {
  std::string draft;
  if (!fs::is_directory(folder)) return draft;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".draft") continue;
    draft = ReadFileBytes(entry.path().string());
    struct stat st {};
    if (mode != nullptr && ::stat(entry.path().c_str(), &st) == 0) *mode = st.st_mode & 07777;
  }
  return draft;
}

// Every ending that leaves a draft, with the draft's folder unable to take
// the last value (a file-size limit stands in for a full disk: the write
// fails the same way): the note is told after each, as after Ctrl-C, and the
// next start says that what was typed after the draft it offers is lost.
TEST(DraftEndings, WithTheLastValueUnkeptEveryEndingTellsSoAndSoDoesTheNextStart) {
  const struct {
    const char* Name;
    int Signal;  // 0: Ctrl-C typed; -1: the pty's master is closed
    int Status;
  } endings[] = {
      {"Ctrl-C", 0, 255},          {"SIGINT", SIGINT, 255},   {"SIGHUP", SIGHUP, 161},
      {"SIGTERM", SIGTERM, 143},   {"SIGQUIT", SIGQUIT, 131}, {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},
      {"SIGALRM", SIGALRM, 142},   {"closing the pty master", -1, 161},
  };
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.Name);
    const FreshDirectory work("joinkit-draft");
    const std::string folder = work.Path() + "/state/joinkit";
    PtyOptions options{.WorkingDirectory = work.Path(),
                       .Limits = {{RLIMIT_CORE, 0}},
                       .Environment = {{"XDG_STATE_HOME", work.Path() + "/state"}}};
    {
      PtySession pty(options);
      ASSERT_TRUE(pty.Start({JoinkitBinary()}));
      pty.WaitForFirstFrame(kSettle);
      TypeKeys(pty, {"Enter", "Esc", "Enter", "Harbor Lights", "Enter"});
      ASSERT_NE(DraftIn(folder).find("BBS Name     - Harbor Lights\r\n"), std::string::npos);
      // From here on no draft fits.
      const rlimit small{1024, 1024};
      ASSERT_EQ(prlimit(pty.Pid(), RLIMIT_FSIZE, &small, nullptr), 0);
      TypeKeys(pty, {"Down", "Enter", "555 0100 x", "Enter"});
      if (ending.Signal == 0)
        pty.Type("\x03", kSettle);
      else if (ending.Signal > 0)
        pty.Signal(ending.Signal);
      else
        pty.HangUp();
      EXPECT_EQ(pty.Finish(), ending.Status);
      if (ending.Signal >= 0) {
        const std::string note = "joinkit: the draft could not be kept in " + folder + ": File too large\r\n";
        EXPECT_NE(pty.Output().find(note), std::string::npos) << pty.Output().substr(pty.Output().size() - 200);
      }
    }
    mode_t mode = 0;
    const std::string draft = DraftIn(folder, &mode);
    EXPECT_NE(draft.find("BBS Name     - Harbor Lights\r\nBBS Phone  1 - \r\n"), std::string::npos) << draft;
    EXPECT_EQ(mode, 0400u) << "the draft is not marked as behind";

    PtySession pty(options);
    ASSERT_TRUE(pty.Start({JoinkitBinary()}));
    pty.WaitForFirstFrame(kSettle);
    EXPECT_TRUE(Shows(pty, "It was last kept on "));
    EXPECT_TRUE(Shows(pty, "What was typed after that could not be kept."));
    pty.Type("\x03", kSettle);
    EXPECT_EQ(pty.Finish(), 255);
  }
}

// The frame goes out before the draft is kept, but the draft is kept before
// the program waits for the next key: killed outright as soon as it waits,
// it has left the value in the draft.
TEST(DraftEndings, KilledAsSoonAsItWaitsAfterAValueKeyTheDraftHasThatValue) {
  const FreshDirectory work("joinkit-draft");
  const std::string folder = work.Path() + "/state/joinkit";
  PtySession pty({.WorkingDirectory = work.Path(), .Environment = {{"XDG_STATE_HOME", work.Path() + "/state"}}});
  ASSERT_TRUE(pty.Start({JoinkitBinary()}));
  pty.WaitForFirstFrame(kSettle);
  TypeKeys(pty, {"Enter", "Esc", "Enter"});
  pty.Send("Harbor Lights");
  pty.Await(kSettle, Clock::now());
  const auto from = Clock::now();
  ASSERT_TRUE(pty.Send("\r"));
  // The answer's first bytes, then the wait for the next key.
  const StepOutput answer = pty.Await({.FirstByteCapMs = 3000, .QuietMs = 1, .TotalCapMs = 3000}, from);
  ASSERT_FALSE(answer.Bytes.empty());
  bool waiting = false;
  for (int tries = 0; tries < 3000 && !waiting; ++tries) {
    const long call = pty.BlockedIn();
    waiting = call == SYS_poll || call == SYS_ppoll;
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(waiting) << "the program never waited for the next key";
  pty.Signal(SIGKILL);
  EXPECT_EQ(pty.Finish(), 128 + SIGKILL);
  EXPECT_NE(DraftIn(folder).find("BBS Name     - Harbor Lights\r\n"), std::string::npos) << DraftIn(folder);
}

// A note names the drafts' folder as the environment gave it, but shown
// safely: a control sequence in XDG_STATE_HOME reaches the terminal as '?'s,
// after Ctrl-C and after an ending signal alike.
TEST(DraftEndings, ANoteShowsTheEnvironmentsFolderWithoutItsControlCharacters) {
  for (const int signal : {0, SIGTERM}) {
    SCOPED_TRACE(signal == 0 ? "Ctrl-C" : "SIGTERM");
    const FreshDirectory work("joinkit-draft");
    const std::string plain = work.Path() + "/plain";
    std::ofstream(plain) << "no folder";
    const std::string state = plain + "/\x1b]0;owned\x07\x9b" "2J";
    PtySession pty({.WorkingDirectory = work.Path(), .Environment = {{"XDG_STATE_HOME", state}}});
    ASSERT_TRUE(pty.Start({JoinkitBinary()}));
    pty.WaitForFirstFrame(kSettle);
    if (signal == 0)
      pty.Type("\x03", kSettle);
    else
      pty.Signal(signal);
    EXPECT_EQ(pty.Finish(), signal == 0 ? 255 : 128 + signal);
    const std::string shown = "joinkit: no draft is kept: " + plain + "/?]0;owned??2J/joinkit could not be made: Not a directory\r\n";
    EXPECT_NE(pty.Output().find(shown), std::string::npos) << pty.Output().substr(pty.Output().size() - 200);
    EXPECT_EQ(pty.Output().find("]0;owned\x07"), std::string::npos) << "a control sequence reached the terminal";
  }
}

}  // namespace
