// Which row of the identity table each terminal gets from its answers to the
// start-up queries and, where it gives none, from the environment; and what
// that row lets the frames send it.
#include "terminal/identity/terminal_identity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "support/observed_terminals.h"
#include "support/terminal_caps_for.h"
#include "terminal/identity/terminal_report.h"
#include "terminal/output/frame_writer.h"
#include "terminal/terminal_modes.h"
#include "terminal/input/terminal_keys.h"

namespace {

using Repeats = WriterOptions::Repeats;
using Kind = TerminalReply::Kind;

// The entry the terminal's TERM names, as far as the test machine has it.
TerminalCaps EntryOf(const ObservedTerminal& t) {
  TerminalCaps caps = CapsFor(t.Entry);
  const auto drop = [&caps](Cap cap) { caps.Strings[static_cast<size_t>(cap)].reset(); };
  if (!t.EntryHasSs) drop(Cap::Ss), drop(Cap::Se);
  if (!t.EntryHasRep) drop(Cap::rep);
  return caps;
}

// The answers through the key decoder, in pieces cut where the random
// numbers say, as reads off a slow link would give them.
TerminalIdentity Decoded(const TerminalCaps& caps, const std::string& stream, std::mt19937& random,
                         std::string& keys) {
  KeyDecoder decoder = KeyDecoderFor(caps);
  TerminalIdentity id;
  size_t at = 0;
  while (at < stream.size()) {
    const size_t piece = std::uniform_int_distribution<size_t>(1, 7)(random);
    decoder.Feed(std::string_view(stream).substr(at, piece));
    at += piece;
    for (DecodeStep step = decoder.Next(0, false); step.What == DecodeStep::Kind::Key ||
                                                   step.What == DecodeStep::Kind::Reply;
         step = decoder.Next(0, false)) {
      if (step.What == DecodeStep::Kind::Reply) id.Absorb(step.Reply);
      if (step.What == DecodeStep::Kind::Key) keys += "key ";
    }
  }
  return id;
}

// What a frame on these options sends: a run of ASCII letters, a run of
// box glyphs, the cursor in its insert shape.
struct Sent {
  bool AsciiRepeat = false, OtherRepeat = false, Decscusr = false, Synchronized = false;
};

Sent FrameSends(const TerminalCaps& caps, const WriterOptions& options) {
  std::array<ScreenCell, ScreenCellCount> cells{};
  cells.fill({' ', 0x07});
  for (int x = 0; x < 40; ++x) cells[2 * ScreenColumns + x] = {'-', 0x07};
  for (int x = 0; x < 40; ++x) cells[4 * ScreenColumns + x] = {0xCD, 0x07};
  FrameWriter writer(caps, ScreenColumns, options);
  const std::string bytes = writer.Frame(cells.data(), {5, 5, false, true});
  Sent sent;
  for (size_t i = 0; i + 3 < bytes.size(); ++i) {
    if (bytes.compare(i + 1, 2, "\x1b[") != 0) continue;
    size_t end = i + 3;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end == i + 3 || end >= bytes.size() || bytes[end] != 'b') continue;
    (static_cast<unsigned char>(bytes[i]) < 0x80 ? sent.AsciiRepeat : sent.OtherRepeat) = true;
  }
  sent.Decscusr = bytes.find("\x1b[5 q") != std::string::npos;
  sent.Synchronized = bytes.find("\x1b[?2026h") != std::string::npos;
  return sent;
}

// Each terminal tried, by the answers it gave, in every order of its
// answers before DA1 (which answers the last query) and in pieces cut
// anywhere: the row it gets, and what the frames then send it. A terminal
// that ignores REP (rxvt-unicode, mosh, an unknown one) is never sent it.
TEST(TerminalIdentity, EachObservedTerminalGetsItsRowWhateverTheSplitAndOrder) {
  const struct {
    const char* Row;
    Repeats Repeat;
    bool Wraps, Decscusr, Synchronized;
    Sent Frame;  // ASCII REP, other REP, DECSCUSR bar, synchronized output
  } expected[] = {
      {"xterm", Repeats::Any, true, false, false, {true, true, true, false}},
      {"rxvt-unicode", Repeats::None, false, true, false, {false, false, true, false}},
      {"st", Repeats::Any, true, false, false, {true, true, true, false}},  // xterm's rep, none in its entry
      {"VTE", Repeats::Any, false, false, false, {true, true, true, false}},
      {"konsole", Repeats::Any, true, false, false, {true, true, true, false}},
      {"kitty", Repeats::Any, true, true, true, {true, true, true, true}},
      {"mlterm", Repeats::Any, true, true, false, {true, true, true, false}},
      {"alacritty", Repeats::Any, true, false, false, {true, true, true, false}},
      {"terminology", Repeats::Ascii, false, false, false, {true, false, true, false}},
      {"qterminal", Repeats::Any, true, false, false, {true, true, true, false}},
      {"xterm.js", Repeats::Ascii, false, false, true, {true, false, true, true}},
      {"mosh", Repeats::None, false, false, false, {false, false, true, false}},
      {"tmux", Repeats::None, false, false, false, {false, false, true, false}},  // no rep in tmux-256color
      {"screen", Repeats::None, false, false, false, {false, false, false, false}},
      {"dvtm", Repeats::None, false, false, false, {false, false, false, false}},
  };
  const std::vector<ObservedTerminal>& observed = ObservedTerminals();
  ASSERT_EQ(observed.size(), std::size(expected));
  std::mt19937 random(23);
  for (size_t t = 0; t < observed.size(); ++t) {
    const ObservedTerminal& terminal = observed[t];
    const auto& want = expected[t];
    SCOPED_TRACE(terminal.Name);
    EXPECT_STREQ(terminal.Row, want.Row);
    const TerminalCaps caps = EntryOf(terminal);
    Environment env;
    env.Term = terminal.Term;
    env.Utf8 = true;
    std::vector<std::string> before(terminal.Answers.begin(), terminal.Answers.end());
    if (!before.empty()) before.pop_back();  // DA1 stays last
    std::sort(before.begin(), before.end());
    do {
      for (int cuts = 0; cuts < 4; ++cuts) {
        std::string stream;
        for (const std::string& a : before) stream += a;
        if (!terminal.Answers.empty()) stream += terminal.Answers.back();
        std::string keys;
        const TerminalIdentity id = Decoded(caps, stream, random, keys);
        EXPECT_EQ(keys, "") << "an answer was taken for keys";
        EXPECT_EQ(id.Complete(), !terminal.Answers.empty());
        EXPECT_EQ(IdentifiedTerminal(id, env), want.Row);
        const ProvenFeatures proven = ProvenFeaturesOf(caps, id, env);
        const TerminalCaps patched = PatchedCaps(caps, proven);
        const WriterOptions options = ChooseWriterOptions(patched, id, env);
        EXPECT_EQ(options.Repeat, want.Repeat);
        EXPECT_EQ(options.RepeatWraps, want.Wraps);
        EXPECT_EQ(proven.Decscusr, want.Decscusr);
        EXPECT_EQ(proven.Synchronized, want.Synchronized);
        EXPECT_EQ(proven.NoBackColorErase, std::string(want.Row) == "screen");
        const Sent sent = FrameSends(patched, options);
        EXPECT_EQ(sent.AsciiRepeat, want.Frame.AsciiRepeat);
        EXPECT_EQ(sent.OtherRepeat, want.Frame.OtherRepeat);
        EXPECT_EQ(sent.Decscusr, want.Frame.Decscusr);
        EXPECT_EQ(sent.Synchronized, want.Frame.Synchronized);
      }
    } while (std::next_permutation(before.begin(), before.end()));
  }
}

// The answers given directly, for the cases the observed terminals leave
// out: versions, the environment, answers that name nobody.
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

TEST(TerminalIdentity, VersionsEnvironmentAndStrangers) {
  Environment tmux, screen;
  tmux.Tmux = true;
  screen.Screen = true;
  const struct {
    const char* What;
    Answers Reply;
    Environment Env;
    const char* Row;
    Repeats Repeat;
    bool Synchronized = false;
  } cases[] = {
      {"tmux 3.3a without $TMUX", {"tmux 3.3a", {84, 0, 0}}, {}, "tmux", Repeats::Ascii},
      {"tmux 3.5", {"tmux 3.5a", {84, 0, 0}, 2}, {}, "tmux", Repeats::Any, true},
      {"tmux without XTVERSION", {nullptr, {84, 0, 0}}, {}, "tmux", Repeats::Ascii},
      // Any glyph from 3.5 on, whatever follows the number.
      {"tmux 3.4", {"tmux 3.4", {84, 0, 0}}, {}, "tmux", Repeats::Ascii},
      {"tmux 3.5 without a letter", {"tmux 3.5", {84, 0, 0}}, {}, "tmux", Repeats::Any},
      {"tmux next-3.5", {"tmux next-3.5", {84, 0, 0}}, {}, "tmux", Repeats::Any},
      {"tmux 4.0", {"tmux 4.0", {84, 0, 0}}, {}, "tmux", Repeats::Any},
      {"xterm.js 5.5, which names itself", {"xterm.js(5.5.0)", {0, 276, 0}, 2}, {}, "xterm.js", Repeats::Ascii, true},
      {"konsole by DA2 alone", {nullptr, {1, 115, 0}}, {}, "konsole", Repeats::Any},
      // Type 1 and 0 are shared: a version not seen is nobody known.
      {"DA2 type 1, another version", {nullptr, {1, 116, 0}}, {}, "unknown", Repeats::None},
      {"DA2 type 0, another version", {nullptr, {0, 277, 0}}, {}, "unknown", Repeats::None},
      // A terminal that names itself is known by its name or not at all.
      {"a name not in the table, konsole's DA2", {"Wombat 1.0", {1, 115, 0}}, {}, "unknown", Repeats::None},
      {"unknown, reports mode 2026 permanently set", {nullptr, {1, 11, 0}, 3}, {}, "unknown", Repeats::None},
      {"unknown, can switch mode 2026", {nullptr, {7, 1, 0}, 2}, {}, "unknown", Repeats::None, true},
      // No answer yet (or never): the environment, else the unknown row.
      {"silent, $TMUX", {}, tmux, "tmux", Repeats::Ascii},
      {"silent, $STY", {}, screen, "screen", Repeats::None},
      {"silent", {}, {}, "unknown", Repeats::None},
      // The terminal's own answer outweighs an inherited $STY.
      {"xterm, stale $STY", {"XTerm(379)", {41, 379, 0}}, screen, "xterm", Repeats::Any},
  };
  const TerminalCaps caps = CapsFor("xterm-256color");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TerminalIdentity id = c.Reply.Version || !c.Reply.Secondary.empty() || c.Reply.Sync >= 0
                                    ? Answered(c.Reply)
                                    : TerminalIdentity{};
    EXPECT_EQ(IdentifiedTerminal(id, c.Env), c.Row);
    const WriterOptions options = ChooseWriterOptions(caps, id, c.Env);
    EXPECT_EQ(options.Repeat, c.Repeat);
    EXPECT_EQ(ProvenFeaturesOf(caps, id, c.Env).Synchronized, c.Synchronized);
  }
}

// Every state a DECRPM answer to the query of mode 2026 can give, as the
// bytes a terminal sends: only a mode the terminal can switch (1 set, 2
// reset) gets synchronized output; 0 (not recognised), 3 and 4 (permanent)
// and no answer do not. Any answer at all tells a terminal from st, which
// answers DA1 alone.
TEST(TerminalIdentity, EveryStateOfTheSynchronizedOutputAnswer) {
  const struct {
    const char* Answer;  // nullptr: none
    bool Synchronized;
    const char* Reported;
  } states[] = {
      {nullptr, false, "no answer"},
      {"\x1b[?2026;0$y", false, "0, not recognised"},
      {"\x1b[?2026;1$y", true, "1, set"},
      {"\x1b[?2026;2$y", true, "2, reset"},
      {"\x1b[?2026;3$y", false, "3, permanently set"},
      {"\x1b[?2026;4$y", false, "4, permanently reset"},
  };
  const TerminalCaps caps = CapsFor("xterm-256color");
  std::mt19937 random(5);
  Environment env;
  env.Utf8 = true;
  for (const auto& state : states) {
    const std::string answer = state.Answer ? state.Answer : "";
    SCOPED_TRACE(state.Reported);
    for (const char* before : {"\x1bP>|XTerm(379)\x1b\\\x1b[>41;379;0c", ""}) {
      std::string keys;
      const TerminalIdentity id = Decoded(caps, before + answer + "\x1b[?6c", random, keys);
      EXPECT_EQ(keys, "");
      EXPECT_EQ(IdentifiedTerminal(id, env), *before ? "xterm" : state.Answer ? "unknown" : "st");
      const TerminalCaps patched = PatchedCaps(caps, ProvenFeaturesOf(caps, id, env));
      EXPECT_EQ(patched.Has(Cap::Sync), state.Synchronized);
      EXPECT_EQ(FrameSends(patched, ChooseWriterOptions(patched, id, env)).Synchronized, state.Synchronized);
      const std::string report = TerminalReport(caps, id, env);
      EXPECT_NE(report.find(std::string("mode 2026 (CSI ? 2026 $ p):       ") + state.Reported + "\n"),
                std::string::npos)
          << report;
    }
  }
}

// The mouse goes to every terminal of the table but dvtm, and to one not in
// it only when it answers the query of mode 1006 as a mode it can switch.
TEST(TerminalIdentity, TheMouseGoesWhereTheTableOrTheModeQuerySaysItIsReported) {
  std::mt19937 random(7);
  for (const ObservedTerminal& t : ObservedTerminals()) {
    std::string stream;
    for (const std::string& a : t.Answers) stream += a;
    std::string keys;
    Environment env;
    env.Term = t.Term;
    if (std::string(t.Row) == "dvtm") env.Term = "dvtm-256color";
    const TerminalIdentity id = Decoded(EntryOf(t), stream, random, keys);
    EXPECT_EQ(ReportsSgrMouse(id, env), std::string(t.Row) != "dvtm") << t.Name;
  }
  const struct {
    const char* Answer;
    bool Mouse;
    const char* Reported;
  } states[] = {
      {"", false, "no answer"},
      {"\x1b[?1006;0$y", false, "0, not recognised"},
      {"\x1b[?1006;1$y", true, "1, set"},
      {"\x1b[?1006;2$y", true, "2, reset"},
      {"\x1b[?1006;4$y", false, "4, permanently reset"},
  };
  const TerminalCaps caps = CapsFor("xterm-256color");
  for (const auto& state : states) {
    std::string keys;
    // A DA2 no row has: a terminal not in the table.
    const TerminalIdentity id = Decoded(caps, std::string("\x1b[>0;100;0c") + state.Answer + "\x1b[?1;2c", random, keys);
    EXPECT_EQ(keys, "");
    EXPECT_EQ(IdentifiedTerminal(id, {}), "unknown");
    EXPECT_EQ(ReportsSgrMouse(id, {}), state.Mouse) << state.Reported;
    const std::string report = TerminalReport(caps, id, {});
    EXPECT_NE(report.find(std::string("mode 1006 (CSI ? 1006 $ p):       ") + state.Reported + "\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(state.Mouse ? "SGR reports (modes 1000 and 1006)" : "not asked for"), std::string::npos);
  }
  EXPECT_EQ(IdentityQueries(true), "\x1b[>q\x1b[>c\x1b[?2026$p\x1bP$q q\x1b\\\x1b[?1006$p\x1b[c");
}

TEST(TerminalIdentity, BeforeAnyAnswerNothingThatGarbles) {
  TerminalIdentity id;
  EXPECT_FALSE(id.Complete());
  Environment env;
  env.Utf8 = true;
  const WriterOptions options = ChooseWriterOptions(CapsFor("xterm-256color"), id, env);
  EXPECT_TRUE(options.Unicode);
  EXPECT_EQ(options.Repeat, Repeats::None);
  EXPECT_FALSE(PatchedCaps(CapsFor("xterm-256color"), ProvenFeaturesOf(CapsFor("xterm-256color"), id, env)).Has(Cap::Sync));
  id.Absorb({Kind::PrimaryAttributes, "", {1, 2}});
  EXPECT_TRUE(id.Complete());
}

TEST(IdentityQueries, PrimaryAttributesLast) {
  const std::string q = IdentityQueries();
  EXPECT_EQ(q, "\x1b[>q\x1b[>c\x1b[?2026$p\x1bP$q q\x1b\\\x1b[c");
}

// What a user pastes into a report: the answers, the row and the techniques.
TEST(TerminalReport, NamesTheAnswersTheRowAndWhatIsSent) {
  const ObservedTerminal& kitty = ObservedTerminals()[5];
  ASSERT_STREQ(kitty.Row, "kitty");
  const TerminalCaps caps = EntryOf(kitty);
  std::mt19937 random(1);
  std::string keys;
  const TerminalIdentity id = Decoded(caps, kitty.Answers[0] + kitty.Answers[1] + kitty.Answers[2] + kitty.Answers[3],
                                      random, keys);
  Environment env;
  env.Term = "xterm-kitty";
  env.Utf8 = true;
  const std::string report = TerminalReport(caps, id, env);
  for (const char* part : {"kitty(0.26.5)", ">1;4000;26c", "2, reset", "?62;22c", "Terminal: kitty\n",
                           "any glyph, wrapping into the next row", "through DECSCUSR (CSI Ps SP q)",
                           "synchronized output:              yes"})
    EXPECT_NE(report.find(part), std::string::npos) << part << " is missing from\n" << report;
  const std::string silent = TerminalReport(CapsFor("xterm-256color"), TerminalIdentity{}, {});
  EXPECT_NE(silent.find("Terminal: unknown (not in the table)"), std::string::npos) << silent;
  EXPECT_NE(silent.find("please send this report"), std::string::npos) << silent;
  EXPECT_NE(silent.find("REP (repeat a glyph):             not sent"), std::string::npos) << silent;
}

}  // namespace

namespace {

// DECSCUSR shapes in a restore: each "CSI Ps SP q" in it.
std::vector<int> ShapesIn(const std::string& bytes) {
  std::vector<int> shapes;
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
    size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end > at + 2 && bytes.compare(end, 2, " q") == 0) shapes.push_back(std::stoi(bytes.substr(at + 2, end - at - 2)));
  }
  return shapes;
}

// At exit and before a suspend (the same bytes): the shape the terminal
// reported, whichever of 0 to 6 it was; without a report (or with DECRQSS
// not known), DECSCUSR 0 where that is the profile's own shape and Se (a
// steady block in xterm's entry) elsewhere, a steady block too where 0 is
// some other fixed shape and terminfo has no Se (rxvt-unicode's blinking
// block); nothing where no shape was set.
TEST(CursorAtExit, TheReportedShapeElseTheProfilesOwnElseSe) {
  const struct {
    const char* Row;
    std::vector<int> Unreported;  // the shape sent without a report
    bool ShapeSet = true;         // the frames set a shape at all
  } cases[] = {
      {"xterm", {2}},      {"rxvt-unicode", {2}}, {"st", {2}},        {"VTE", {0}},
      {"konsole", {0}},    {"kitty", {0}},        {"mlterm", {0}},    {"alacritty", {0}},
      {"terminology", {2}}, {"qterminal", {2}},   {"xterm.js", {2}},  {"mosh", {2}},
      {"tmux", {2}},       {"screen", {}, false}, {"dvtm", {}, false},
  };
  std::mt19937 random(6);
  for (const auto& c : cases) {
    const ObservedTerminal& terminal = Observed(c.Row);
    ASSERT_STREQ(terminal.Row, c.Row);
    SCOPED_TRACE(terminal.Name);
    const TerminalCaps caps = EntryOf(terminal);
    Environment env;
    env.Term = terminal.Term;
    auto restoreWith = [&](const std::string& decrqss) {
      std::string stream;
      for (size_t i = 0; i + 1 < terminal.Answers.size(); ++i) stream += terminal.Answers[i];
      stream += decrqss;
      if (!terminal.Answers.empty()) stream += terminal.Answers.back();
      std::string keys;
      const TerminalIdentity id = Decoded(caps, stream, random, keys);
      EXPECT_EQ(keys, "");
      EXPECT_EQ(IdentifiedTerminal(id, env), c.Row);
      const TerminalCaps patched = PatchedCaps(caps, ProvenFeaturesOf(caps, id, env));
      return RestoreBytes(patched, ChooseWriterOptions(patched, id, env), OwnShapeOf(id, env));
    };
    for (int shape = 0; shape <= 6; ++shape)
      EXPECT_EQ(ShapesIn(restoreWith("\x1bP1$r" + std::to_string(shape) + " q\x1b\\")),
                c.ShapeSet ? std::vector<int>{shape} : std::vector<int>{})
          << "reported " << shape;
    EXPECT_EQ(ShapesIn(restoreWith("")), c.Unreported) << "no answer";
    EXPECT_EQ(ShapesIn(restoreWith("\x1bP0$r\x1b\\")), c.Unreported) << "DECRQSS not known";
  }
}

}  // namespace

namespace {

// The probe's answer, a cursor position from row 2 on, is an answer and
// not a key (on row 1 it would be a function key with modifiers); a box
// glyph that took two cells gives the frames one-cell stand-ins, and the
// report says so.
TEST(BoxGlyphWidth, TheProbesAnswerDecidesTheStandIns) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  const struct {
    const char* Answer;
    int Cells;  // 0: taken as a key, or no answer
    bool Key;
  } cases[] = {
      {"\x1b[2;2R", 1, false}, {"\x1b[2;3R", 2, false}, {"\x1b[25;3R", 2, false}, {"\x1b[1;3R", 0, true}, {"", 0, false},
  };
  std::mt19937 random(35);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Answer);
    std::string keys;
    const TerminalIdentity id =
        Decoded(caps, std::string(c.Answer) + "\x1bP>|XTerm(379)\x1b\\\x1b[?62;22c", random, keys);
    EXPECT_EQ(keys, c.Key ? "key " : "");
    EXPECT_EQ(id.BoxGlyphCells, c.Cells);
    EXPECT_EQ(IdentifiedTerminal(id, {}), "xterm");
    for (const bool utf8 : {true, false}) {
      Environment env;
      env.Utf8 = utf8;
      EXPECT_EQ(ChooseWriterOptions(caps, id, env).WideBoxGlyphs, utf8 && c.Cells == 2) << utf8;
      const std::string report = TerminalReport(caps, id, env);
      const std::string width = !utf8 ? "not asked (not UTF-8)" : c.Cells == 0 ? "no answer" : c.Cells == 1 ? "1 cell" : "2 cells";
      EXPECT_NE(report.find("box glyph width (CSI 6 n):        " + width + "\n"), std::string::npos) << report;
      EXPECT_EQ(report.find("one-cell ASCII stand-ins") != std::string::npos, utf8 && c.Cells == 2) << report;
    }
  }
}

}  // namespace

namespace {

// Once the position has been asked for, an answer on the first row (a
// terminal that did not move the cursor) is the answer too, once; after
// it, or after DA1, the same bytes are a function key again.
TEST(BoxGlyphWidth, AnAnswerOnTheFirstRowCountsOnlyWhileAsked) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  const auto steps = [&caps](bool asked, const std::string& bytes) {
    KeyDecoder decoder = KeyDecoderFor(caps);
    if (asked) decoder.ExpectPosition();
    decoder.Feed(bytes);
    std::string seen;
    for (DecodeStep step = decoder.Next(0, false); step.What != DecodeStep::Kind::Idle; step = decoder.Next(0, false)) {
      if (step.What == DecodeStep::Kind::Reply)
        seen += step.Reply.What == TerminalReply::Kind::CursorPosition ? "position " : "reply ";
      if (step.What == DecodeStep::Kind::Key) seen += "key ";
    }
    return seen;
  };
  EXPECT_EQ(steps(false, "\x1b[1;3R"), "key ");
  EXPECT_EQ(steps(true, "\x1b[1;3R\x1b[1;3R"), "position key ");
  EXPECT_EQ(steps(true, "\x1b[?62;22c\x1b[1;3R"), "reply key ");
  EXPECT_EQ(steps(false, "\x1b[2;3R"), "position ");
}

}  // namespace
