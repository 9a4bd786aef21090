// Whatever ends the real program part way through an application, the next
// start offers the draft, and going on with it writes what was kept.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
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
      for (const auto& entry : fs::directory_iterator(folder)) draft = ReadFileBytes(entry.path().string());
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

}  // namespace
