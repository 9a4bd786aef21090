// The set-up and restore bytes: private modes joined where nothing between
// them cares about their order, no cursor-blink reset before a shape, no
// title kept, and the pen reset only where the terminal does not bring it
// back itself.
#include "terminal/terminal_modes.h"

#include <gtest/gtest.h>

#include "support/terminal_caps_for.h"

namespace {

TEST(TerminalModes, JoinedWhereTheOrderDoesNotMatter) {
  const struct {
    const char* Term;
    bool Decscusr;
    const char* Setup;
    const char* Restore;
  } cases[] = {
      // No title pushed or popped; leaving the alternate screen brings the
      // pen back, so no sgr0; the alternate screen joins the other modes.
      {"xterm-256color", false, "\x1b[?1049;1;2004h\x1b=", "\x1b[?25h\x1b[2 q\x1b[?2004;1;1049l\x1b>"},
      // The scroll region is reset on the alternate screen, before it is left.
      {"rxvt-unicode-256color", false, "\x1b[?1049;2004h\x1b=", "\x1b[?12;2004l\x1b[?25h\x1b>\x1b[r\x1b[?1049l"},
      {"rxvt-unicode-256color", true, "\x1b[?1049;2004h\x1b=", "\x1b[?25h\x1b[0 q\x1b[?2004l\x1b>\x1b[r\x1b[?1049l"},
      // Without an alternate screen the pen is reset; the Linux console's
      // cursor sequence stays between.
      {"linux", false, "\x1b[?2004h", "\x1b[m\x0f\x1b[?25h\x1b[?0c\x1b[?2004l"},
  };
  for (const auto& c : cases) {
    WriterOptions options;
    options.Decscusr = c.Decscusr;
    const TerminalCaps caps = CapsFor(c.Term);
    EXPECT_EQ(SetupBytes(caps, options), c.Setup) << c.Term;
    EXPECT_EQ(RestoreBytes(caps, options), c.Restore) << c.Term << " " << c.Decscusr;
  }
}

}  // namespace
