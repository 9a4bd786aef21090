// The set-up and restore bytes: private modes joined where nothing between
// them cares about their order, no cursor-blink reset before a shape, no
// title kept, and the pen reset on every terminal.
#include "terminal/identity/terminal_identity.h"
#include "terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include "support/terminal_caps_for.h"
#include "support/terminal_emulator.h"

namespace {

TEST(TerminalModes, JoinedWhereTheOrderDoesNotMatter) {
  const struct {
    const char* Term;
    bool Decscusr;
    const char* Setup;
    const char* Restore;
  } cases[] = {
      // No title pushed or popped; the alternate screen joins the other modes.
      {"xterm-256color", false, "\x1b[?1049;1;2004h\x1b=", "\x1b(B\x1b[m\x1b[?25h\x1b[2 q\x1b[?2004;1;1049l\x1b>"},
      // The scroll region is reset on the alternate screen, before it is left.
      {"rxvt-unicode-256color", false, "\x1b[?1049;2004h\x1b=", "\x1b[m\x1b(B\x1b[?12;2004l\x1b[?25h\x1b>\x1b[r\x1b[?1049l"},
      {"rxvt-unicode-256color", true, "\x1b[?1049;2004h\x1b=", "\x1b[m\x1b(B\x1b[?25h\x1b[0 q\x1b[?2004l\x1b>\x1b[r\x1b[?1049l"},
      // The Linux console's cursor sequence stays between.
      {"linux", false, "\x1b[?2004h", "\x1b[m\x0f\x1b[?25h\x1b[?0c\x1b[?2004l"},
  };
  for (const auto& c : cases) {
    const WriterOptions options;
    const TerminalCaps caps = PatchedCaps(CapsFor(c.Term), {.Decscusr = c.Decscusr});
    EXPECT_EQ(SetupBytes(caps, options), c.Setup) << c.Term;
    EXPECT_EQ(RestoreBytes(caps, options), c.Restore) << c.Term << " " << c.Decscusr;
  }
}

// The mouse's modes only where asked for: the SGR form set before the
// reports begin, and both off on the way out.
TEST(TerminalModes, TheMouseOnlyWhereAskedFor) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  EXPECT_EQ(SetupBytes(caps, {}, true), "\x1b[?1049;1;2004;1006;1000h\x1b=");
  EXPECT_EQ(RestoreBytes(caps, {}, {}, true), "\x1b(B\x1b[m\x1b[?25h\x1b[2 q\x1b[?2004;1;1049;1000;1006l\x1b>");
  EXPECT_EQ(SetupBytes(caps, {}).find("100"), std::string::npos);
  EXPECT_EQ(RestoreBytes(caps, {}).find("100"), std::string::npos);
}

// The shell goes on in the pen the restore leaves, after an exit and after
// Ctrl-Z alike, wherever the program left it: the test terminal ignores the
// alternate screen, as a terminal that keeps the pen on leaving it does.
TEST(TerminalModes, RestoreLeavesThePlainPen) {
  for (const char* term : {"xterm-256color", "rxvt-unicode-256color", "tmux-256color", "screen", "linux", "vt100"}) {
    const TerminalCaps caps = CapsFor(term);
    for (const bool noColor : {false, true}) {
      WriterOptions options;
      options.NoColor = noColor;
      FrameWriter writer(caps, ScreenColumns, options);
      ScreenCell cells[ScreenCellCount];
      // Bright white on blue, blinking: every attribute a colour run sets,
      // and in monochrome reverse video and bold.
      for (ScreenCell& cell : cells) cell = {static_cast<uint8_t>('A'), 0x9F};
      TerminalEmulator screen;
      screen.Feed(writer.Frame(cells, {1, 1, true, false}));
      ASSERT_NE(screen.CurrentPen(), Pen{}) << term;
      screen.Feed(RestoreBytes(caps, options));
      EXPECT_EQ(screen.CurrentPen(), Pen{}) << term << (noColor ? " NO_COLOR" : "");
    }
  }
}

}  // namespace
