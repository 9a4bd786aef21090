// Which options each terminal gets from its answers to the start-up queries
// and, where it gives none, from the environment.
#include "terminal/terminal_identity.h"

#include <gtest/gtest.h>

#include "support/terminal_caps_for.h"

namespace {

using Repeats = WriterOptions::Repeats;
using Kind = TerminalReply::Kind;

// The answers as each terminal sends them, in the order they come.
struct Answers {
  const char* Version = nullptr;  // XTVERSION; nullptr: no answer
  std::vector<int> Secondary;     // DA2; empty: no answer
  int Sync = -1;                  // DECRPM state of mode 2026; -1: no answer
};

TerminalIdentity Answered(const Answers& a) {
  TerminalIdentity id;
  if (a.Version) id.Absorb({Kind::Version, a.Version, {}});
  if (!a.Secondary.empty()) id.Absorb({Kind::SecondaryAttributes, "", a.Secondary});
  if (a.Sync >= 0) id.Absorb({Kind::Mode, "", {2026, a.Sync}});
  id.Absorb({Kind::PrimaryAttributes, "", {62, 22}});
  return id;
}

TEST(ChooseWriterOptions, EachTerminalByItsAnswers) {
  Environment tmux, screen;
  tmux.Tmux = true;
  screen.Screen = true;
  const struct {
    const char* What;
    const char* Term;  // the entry TERM names
    Answers Reply;
    Environment Env;
    Repeats Repeat;
    bool Decscusr, Synchronized;
    bool Wraps = false;  // a repeat goes on past the end of a row
    bool NoBce = false;  // erases in the default background whatever terminfo says
  } cases[] = {
      {"xterm", "xterm-256color", {"XTerm(379)", {41, 379, 0}, 0}, {}, Repeats::Any, false, false, true},
      {"xterm.js", "xterm-256color", {"xterm.js(5.5.0)", {0, 276, 0}, 2}, {}, Repeats::Any, false, true},
      {"tmux 3.3a without $TMUX", "xterm-256color", {"tmux 3.3a", {84, 0, 0}}, {}, Repeats::Ascii, false, false},
      {"tmux 3.5", "xterm-256color", {"tmux 3.5a", {84, 0, 0}, 2}, {}, Repeats::Any, false, true},
      {"tmux without XTVERSION", "xterm-256color", {nullptr, {84, 0, 0}}, {}, Repeats::Ascii, false, false},
      {"screen without $STY", "xterm-256color", {nullptr, {83, 40900, 0}}, {}, Repeats::None, false, false, false,
       true},
      {"rxvt-unicode", "rxvt-unicode-256color", {nullptr, {85, 95, 0}}, {}, Repeats::None, true, false},
      {"rxvt-unicode under an xterm TERM", "xterm-256color", {nullptr, {85, 95, 0}}, {}, Repeats::None, false, false},
      {"st", "xterm-256color", {}, {}, Repeats::Ascii, false, false},
      {"Linux console", "linux", {}, {}, Repeats::None, false, false},
      {"unknown, reports mode 2026 permanently set", "xterm-256color", {nullptr, {1, 10, 0}, 3}, {},
       Repeats::Ascii, false, false},
      // No answer yet (or never): the environment, else the conservative set.
      {"silent, $TMUX", "xterm-256color", {}, tmux, Repeats::Ascii, false, false},
      {"silent, $STY", "xterm-256color", {}, screen, Repeats::None, false, false, false, true},
      {"silent", "xterm-256color", {}, {}, Repeats::Ascii, false, false},
      // The terminal's own answer outweighs an inherited $STY.
      {"xterm, stale $STY", "xterm-256color", {"XTerm(379)", {41, 379, 0}}, screen, Repeats::Any, false,
       false, true},
  };
  for (const auto& c : cases) {
    const TerminalCaps caps = CapsFor(c.Term);
    const WriterOptions options = ChooseWriterOptions(caps, Answered(c.Reply), c.Env);
    EXPECT_EQ(options.Repeat, c.Repeat) << c.What;
    EXPECT_EQ(options.Decscusr, c.Decscusr) << c.What;
    EXPECT_EQ(options.Synchronized, c.Synchronized) << c.What;
    EXPECT_EQ(options.RepeatWraps, c.Wraps) << c.What;
    EXPECT_EQ(options.NoBackColorErase, c.NoBce) << c.What;
  }
}

TEST(ChooseWriterOptions, BeforeAnyAnswer) {
  TerminalIdentity id;
  EXPECT_FALSE(id.Complete());
  Environment env;
  env.Utf8 = true;
  const WriterOptions options = ChooseWriterOptions(CapsFor("xterm-256color"), id, env);
  EXPECT_TRUE(options.Unicode);
  EXPECT_EQ(options.Repeat, Repeats::Ascii);
  EXPECT_FALSE(options.Synchronized);
  id.Absorb({Kind::PrimaryAttributes, "", {1, 2}});
  EXPECT_TRUE(id.Complete());
}

TEST(IdentityQueries, PrimaryAttributesLast) {
  const std::string q = IdentityQueries();
  EXPECT_EQ(q, "\x1b[>q\x1b[>c\x1b[?2026$p\x1b[c");
}

}  // namespace
