// The key decoder as a pure function: terminal bytes in, PC keys out, with
// the quiet time after the last byte given instead of measured; and the
// queue above it, on a pipe, where what the tty holds decides.
#include "terminal/input/terminal_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/key_names.h"
#include "support/terminal_caps_for.h"
#include "terminal/input/key_queue.h"

namespace {

std::string Describe(KeyEvent key) {
  switch (key.What) {
    case KeyEvent::Kind::Break: return "Break";
    case KeyEvent::Kind::Extended: return "@" + std::to_string(key.Code);
    case KeyEvent::Kind::Mouse:
      return std::string(key.Code == Scan::MouseClick ? "Click" : key.Code == Scan::WheelUp ? "WheelUp" : "WheelDown") +
             "@" + std::to_string(key.Column) + "," + std::to_string(key.Row);
    case KeyEvent::Kind::Ordinary: break;
  }
  return "#" + std::to_string(key.Code);
}

std::string Describe(const std::vector<KeyEvent>& keys) {
  std::string out;
  for (const KeyEvent& k : keys) out += (out.empty() ? "" : " ") + Describe(k);
  return out;
}

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u == 0x1b) out += "\\E";
    else if (u < 0x20 || u >= 0x7f) out += "\\x" + std::to_string(u);
    else out += c;
  }
  return out;
}

// The names of key_names.h, so expectations read like the keyboard.
std::string Keys(std::initializer_list<const char*> names) {
  std::vector<KeyEvent> keys;
  for (const char* name : names) keys.push_back(*KeyFromName(name));
  return Describe(keys);
}

// Keys and answers as text: keys as Describe gives them, answers as
// "reply:" with their kind and numbers or text.
std::string Describe(const DecodeStep& step) {
  if (step.What == DecodeStep::Kind::Key) return Describe(step.Key);
  std::string out = "reply:" + std::to_string(static_cast<int>(step.Reply.What));
  for (int p : step.Reply.Params) out += "," + std::to_string(p);
  if (!step.Reply.Text.empty()) out += "," + step.Reply.Text;
  return out;
}

// Feeds bytes, then takes keys and answers until the decoder waits or has
// nothing; quietMs and inputWaiting as the backend would pass them.
std::string Take(KeyDecoder& decoder, std::string_view bytes, int quietMs, bool inputWaiting = false) {
  decoder.Feed(bytes);
  std::string out;
  for (;;) {
    const DecodeStep step = decoder.Next(quietMs, inputWaiting);
    if (step.What == DecodeStep::Kind::Wait || step.What == DecodeStep::Kind::Idle) return out;
    out += (out.empty() ? "" : " ") + Describe(step);
  }
}

std::string Joined(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + " " + b;
}

// Every key (and answer) the bytes make once the input has been quiet long
// enough for anything to settle.
std::string DecodeSettled(KeyDecoder& decoder, std::string_view bytes) { return Take(decoder, bytes, kPasteQuietMs); }

// What the keys of each terminal really send (in keypad-transmit mode, which
// the backend turns on), and what they must come out as.
TEST(KeyDecoder, KeysOfEachTerminal) {
  const struct {
    const char* Term;
    const char* Bytes;
    const char* Key;
  } cases[] = {
      {"xterm-256color", "\x1bOA", "Up"},          {"xterm-256color", "\x1bOD", "Left"},
      {"xterm-256color", "\x1bOH", "Home"},        {"xterm-256color", "\x1bOF", "End"},
      {"xterm-256color", "\x1b[2~", "Ins"},        {"xterm-256color", "\x1b[3~", "Del"},
      {"xterm-256color", "\x1b[1;5D", "Ctrl-Left"}, {"xterm-256color", "\x1b[1;5C", "Ctrl-Right"},
      {"xterm-256color", "\x1b[1;5F", "Ctrl-End"}, {"xterm-256color", "\x1bOP", "F1"},
      {"xterm-256color", "\x1b[24~", "F12"},       {"xterm-256color", "\x1b[Z", "Shift-Tab"},
      {"xterm-256color", "\x1b[17;2~", "Shift-F6"}, {"xterm-256color", "\x1b[5~", "PgUp"},
      {"xterm-256color", "\x1b[A", "Up"},  // cursor keys before keypad-transmit is on
      {"tmux-256color", "\x1b[1~", "Home"},        {"tmux-256color", "\x1b[4~", "End"},
      {"tmux-256color", "\x1bOC", "Right"},        {"tmux-256color", "\x1b[1;5D", "Ctrl-Left"},
      {"tmux-256color", "\x1b[1;5F", "Ctrl-End"},  {"tmux-256color", "\x1b[6~", "PgDn"},
      {"screen-256color", "\x1b[1~", "Home"},      {"screen-256color", "\x1b[4~", "End"},
      {"screen-256color", "\x1b[1;5C", "Ctrl-Right"}, {"screen-256color", "\x1bOB", "Down"},
      {"screen", "\x1b[1;5D", "Ctrl-Left"},        {"screen", "\x1b[1;5F", "Ctrl-End"},
      {"screen", "\x1b[2~", "Ins"},                {"screen", "\x1b[11~", "F1"},
      {"linux", "\x1b[1~", "Home"},                {"linux", "\x1b[4~", "End"},
      {"linux", "\x1b[D", "Left"},                 {"linux", "\x1b[[A", "F1"},
      {"linux", "\x1b[[E", "F5"},                  {"linux", "\x1b[29~", "Shift-F6"},
      {"linux", "\x1b[3~", "Del"},
      {"rxvt-unicode-256color", "\x1b[7~", "Home"}, {"rxvt-unicode-256color", "\x1b[8~", "End"},
      {"rxvt-unicode-256color", "\x1bOd", "Ctrl-Left"}, {"rxvt-unicode-256color", "\x1bOc", "Ctrl-Right"},
      {"rxvt-unicode-256color", "\x1b[8^", "Ctrl-End"}, {"rxvt-unicode-256color", "\x1b[11~", "F1"},
      {"rxvt-unicode-256color", "\x1b[2~", "Ins"},  {"rxvt-unicode-256color", "\x1b[D", "Left"},
      // The keypad's operator keys in application mode type their characters.
      {"xterm-256color", "\x1bOk", "+"},           {"xterm-256color", "\x1bOm", "-"},
      {"xterm-256color", "\x1bOj", "*"},           {"xterm-256color", "\x1bOo", "/"},
      {"rxvt-unicode-256color", "\x1bOn", "."},    {"rxvt-unicode-256color", "\x1bOX", "="},
      {"screen", "\x1bOp", "0"},                    {"screen", "\x1bOM", "Enter"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(CapsFor(c.Term)));
    // Sent in one write, a sequence needs no waiting at all.
    decoder.Feed(c.Bytes);
    const DecodeStep step = decoder.Next(0);
    EXPECT_EQ(step.What, DecodeStep::Kind::Key) << c.Term << " " << Escaped(c.Bytes);
    EXPECT_EQ(Describe(step.Key), Keys({c.Key})) << c.Term << " " << Escaped(c.Bytes);
    EXPECT_FALSE(decoder.HasPending());
  }
}

// Whatever terminfo says the terminal sends must decode to that key.
TEST(KeyDecoder, EveryTerminfoKeyStringDecodes) {
  const struct {
    Cap Name;
    const char* Key;
  } caps[] = {{Cap::kcuu1, "Up"},   {Cap::kcud1, "Down"}, {Cap::kcub1, "Left"}, {Cap::kcuf1, "Right"},
              {Cap::khome, "Home"}, {Cap::kend, "End"},   {Cap::kich1, "Ins"},  {Cap::kdch1, "Del"},
              {Cap::kpp, "PgUp"},   {Cap::knp, "PgDn"},   {Cap::kf1, "F1"},     {Cap::kf10, "F10"},
              {Cap::kf11, "F11"},   {Cap::kf12, "F12"},   {Cap::kcbt, "Shift-Tab"}, {Cap::kLFT5, "Ctrl-Left"},
              {Cap::kRIT5, "Ctrl-Right"}, {Cap::kEND5, "Ctrl-End"}};
  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "screen", "linux",
                           "rxvt-unicode-256color"}) {
    const TerminalCaps tc = CapsFor(term);
    KeyDecoder decoder(BuildKeyTable(tc));
    for (const auto& c : caps) {
      if (!tc.Has(c.Name)) continue;
      EXPECT_EQ(DecodeSettled(decoder, tc.Get(c.Name)), Keys({c.Key})) << term << " " << CapName(c.Name);
    }
  }
}

TEST(KeyDecoder, ControlKeys) {
  const struct {
    std::string Bytes;
    std::string Keys;
  } cases[] = {
      {"\x7f", Keys({"Backspace"})}, {"\b", Keys({"Backspace"})}, {"\r", Keys({"Enter"})},
      {"\t", Keys({"Tab"})},         {"\x10", Keys({"Ctrl-P"})}, {"\x03", Keys({"Ctrl-C"})},
      {"a\x03", Keys({"a", "Ctrl-C"})},
      // NUL is the PC's extended 3 (Ctrl-@), never an ordinary 0, which
      // would announce an extended key.
      {std::string(1, '\0'), "@3"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(TerminalCaps{}));
    EXPECT_EQ(DecodeSettled(decoder, c.Bytes), c.Keys) << Escaped(c.Bytes);
  }
}

// The figures the manual page and the README give (ESCDELAY's default of
// 25 ms), written out rather than taken from the code's own constants.
TEST(KeyDecoder, LoneEscWaitsOnlyForTheDelay) {
  KeyDecoder decoder(BuildKeyTable(TerminalCaps{}));
  decoder.Feed("\x1b");
  DecodeStep step = decoder.Next(0);
  ASSERT_EQ(step.What, DecodeStep::Kind::Wait);
  EXPECT_EQ(step.WaitMs, 25);
  step = decoder.Next(20);
  ASSERT_EQ(step.What, DecodeStep::Kind::Wait);
  EXPECT_EQ(step.WaitMs, 5);
  step = decoder.Next(25);
  ASSERT_EQ(step.What, DecodeStep::Kind::Key);
  EXPECT_EQ(Describe(step.Key), Keys({"Esc"}));
  EXPECT_EQ(decoder.Next(25).What, DecodeStep::Kind::Idle);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
  KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
  decoder.Feed("\x1b[1;");
  EXPECT_EQ(decoder.Next(3).What, DecodeStep::Kind::Wait);
  decoder.Feed("5D");
  const DecodeStep step = decoder.Next(0);
  EXPECT_EQ(Describe(step.Key), Keys({"Ctrl-Left"}));
}

TEST(KeyDecoder, EscapeMixtures) {
  const struct {
    const char* Bytes;
    std::string Keys;
  } cases[] = {
      {"\x1bx", "@45"},                       // Alt-X
      {"\x1bQ", "@16"},                       // Alt-Q
      {"\x1b" "1", "@120"},                     // Alt-1
      {"\x1b\x1b", Keys({"Esc", "Esc"})},
      {"\x1b\x1b[A", Keys({"Esc", "Up"})},
      {"\x1b[Ax", Keys({"Up", "x"})},
      {"\x1b[3;5~", Keys({"Del"})},            // modifiers the program has no code for
      {"\x1b[1;2P", "@84"},                    // Shift-F1
      {"\x1b[1;5P", "@94"},                    // Ctrl-F1
      {"\x1b[5D", Keys({"Ctrl-Left"})},        // old xterm
      {"\x1b[99~z", Keys({"z"})},              // unknown keys vanish whole
      {"\x1b[99999999999~z", Keys({"z"})},     // so do numbers past any key's
      {"\x1b[1;99999999999Dz", Keys({"z"})},
      {"\x1b[<0;5;5mq", Keys({"q"})},          // so do the mouse's releases
      {"\x1bOp\x1bOM", Keys({"0", "Enter"})},  // application keypad
      {"\x1b", Keys({"Esc"})},
      {"\x1b[", "@26"},                        // Alt-[ typed by hand
      {"\x1b[c\x1b[2$\x1bOc", Keys({"Right", "Ins", "Ctrl-Right"})},  // rxvt's, ending as answers do
      {"\x1bP", "@25"},                        // Alt-P, the start of a DCS
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
    EXPECT_EQ(DecodeSettled(decoder, c.Bytes), c.Keys) << Escaped(c.Bytes);
  }
}

TEST(KeyDecoder, AnOverlongSequenceIsDroppedAsItArrives) {
  KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
  decoder.Feed("\x1b[" + std::string(100, '1'));
  EXPECT_EQ(decoder.Next(0).What, DecodeStep::Kind::Idle);
  EXPECT_FALSE(decoder.HasPending());
  EXPECT_EQ(DecodeSettled(decoder, std::string(100, '2') + ";3~z"), Keys({"z"}));
  // Read whole, the same bytes give the same keys.
  KeyDecoder whole(BuildKeyTable(CapsFor("xterm-256color")));
  EXPECT_EQ(DecodeSettled(whole, "\x1b[" + std::string(100, '1') + std::string(100, '2') + ";3~z"), Keys({"z"}));
  EXPECT_EQ(DecodeSettled(whole, "\x1b[" + std::string(100, '1') + "\rz"), Keys({"Enter", "z"}));
}

TEST(KeyDecoder, Utf8BecomesCp437) {
  const struct {
    const char* Bytes;
    std::string Keys;
  } cases[] = {
      {"M\xC3\xBCller", Keys({"M", "#129", "l", "l", "e", "r"})},
      {"\xC3\xA9\xC3\xB1\xC2\xA3\xC3\x9F", Keys({"#130", "#164", "#156", "#225"})},
      {"a\xE2\x82\xAC" "b", Keys({"a", "b"})},     // the euro sign is not in the set
      {"\xF0\x9F\x98\x80" "c", Keys({"c"})},       // nor are emoji
      {"\xC3(d", Keys({"(", "d"})},                // a broken sequence loses its lead byte only
      {"\x80\xBF" "e", Keys({"e"})},               // stray continuation bytes
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(TerminalCaps{}));
    EXPECT_EQ(DecodeSettled(decoder, c.Bytes), c.Keys) << Escaped(c.Bytes);
  }
}

TEST(KeyDecoder, Utf8SplitAcrossReadsWaits) {
  KeyDecoder decoder(BuildKeyTable(TerminalCaps{}));
  decoder.Feed("\xC3");
  EXPECT_EQ(decoder.Next(0).What, DecodeStep::Kind::Wait);
  decoder.Feed("\xBC");
  EXPECT_EQ(Describe(decoder.Next(0).Key), "#129");
}

// A character whose bytes come apart on a slow line (300 baud spaces them
// 33 ms apart, a congested link more) gets the wait a begun sequence gets.
TEST(KeyDecoder, Utf8SplitOnASlowLineIsKept) {
  for (int gapMs : {10, 100, 400}) {
    KeyDecoder decoder(BuildKeyTable(TerminalCaps{}));
    EXPECT_EQ(Take(decoder, "\xC3", 0), "") << gapMs;
    EXPECT_EQ(Take(decoder, "", gapMs), "") << gapMs;
    EXPECT_EQ(Take(decoder, "\xBC", 0), "#129") << gapMs << " ms apart";
  }
  // The half second the manual page promises the rest of a character.
  KeyDecoder late(BuildKeyTable(TerminalCaps{}));
  EXPECT_EQ(Take(late, "\xC3", 499), "");
  EXPECT_TRUE(late.HasPending());
  EXPECT_EQ(Take(late, "\xBC", 0), "#129");
  KeyDecoder lost(BuildKeyTable(TerminalCaps{}));
  EXPECT_EQ(Take(lost, "\xC3", 500), "");
  EXPECT_FALSE(lost.HasPending());
}

// Ctrl-C stops the program wherever it falls in the input: right after an
// Esc (in one read, or a few milliseconds behind it, as a hurried user types
// them), after two, inside a sequence, an answer, a paste end or a character
// still unfinished. Break is the last thing out each time.
TEST(KeyDecoder, CtrlCAlwaysBreaks) {
  const struct {
    const char* Name;
    const char* Before;  // read first
    int GapMs;           // quiet before the Ctrl-C comes
  } cases[] = {
      {"Esc Ctrl-C in one read", "\x1b\x03", -1},
      {"Esc, Ctrl-C 5 ms later", "\x1b", 5},
      {"Esc, Ctrl-C 15 ms later", "\x1b", 15},
      {"Esc, Ctrl-C 30 ms later", "\x1b", 30},
      {"Esc Esc Ctrl-C", "\x1b\x1b\x03", -1},
      {"Esc Esc, Ctrl-C 10 ms later", "\x1b\x1b", 10},
      {"inside an unfinished CSI", "\x1b[1;", 100},
      {"inside an unfinished SS3", "\x1bO", 10},
      {"inside an unfinished answer", "\x1b[?64;", 100},
      {"inside an unfinished version string", "\x1bP>|tmu", 100},
      {"inside a paste end", "\x1b[200~ab\x1b[20", 100},
      {"inside a paste", "\x1b[200~ab", 100},
      {"inside a UTF-8 character", "\xC3", 100},
      {"inside a mouse report", "\x1b[<0;12", 100},
      {"inside an X10 mouse report", "\x1b[M ", 100},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
    std::string got = Take(decoder, c.Before, 0);
    if (c.GapMs >= 0) {
      got = Joined(got, Take(decoder, "", c.GapMs));
      got = Joined(got, Take(decoder, "\x03", 0));
    }
    EXPECT_TRUE(got.size() >= 5 && got.substr(got.size() - 5) == "Break") << c.Name << ": " << got;
  }
}

TEST(KeyDecoder, PasteKeepsTextAndDropsControls) {
  const struct {
    const char* Bytes;
    std::string Keys;
  } cases[] = {
      {"\x1b[200~ab\r\ncd\x1b[201~\r", Keys({"a", "b", "c", "d", "Enter"})},
      {"\x1b[200~x\x1b\ty\x7f\x1b[201~", Keys({"x", "y"})},
      {"\x1b[200~x\x03y\x1b[201~", Keys({"x", "Ctrl-C", "y"})},  // Ctrl-C still stops the program
      {"\x1b[200~M\xC3\xBCller\xE2\x82\xAC\x1b[201~", Keys({"M", "#129", "l", "l", "e", "r"})},
      {"\x1b[200~\x1b[A\x1b[201~\x1b[A", Keys({"[", "A", "Up"})},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
    EXPECT_EQ(DecodeSettled(decoder, c.Bytes), c.Keys) << Escaped(c.Bytes);
    EXPECT_FALSE(decoder.InPaste()) << Escaped(c.Bytes);
  }
}

TEST(KeyDecoder, PasteEndSplitAcrossReads) {
  KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
  decoder.Feed("\x1b[200~k\x1b[20");
  EXPECT_EQ(Describe(decoder.Next(0).Key), "#107");
  EXPECT_EQ(decoder.Next(0).What, DecodeStep::Kind::Wait);
  decoder.Feed("1~\r");
  EXPECT_EQ(Describe(decoder.Next(0).Key), Keys({"Enter"}));
  EXPECT_FALSE(decoder.InPaste());
}

// An 8-bit keyboard types in the locale's set; each byte is the code page
// 437 character it stands for, or nothing where there is none.
TEST(KeyDecoder, SingleByteCharacterSets) {
  const struct {
    const char* Codeset;
    const char* Bytes;
    std::string Keys;
  } cases[] = {
      {"ISO-8859-1", "\xE9\xFC\xBD", Keys({"#130", "#129", "#171"})},       // é ü ½
      {"ISO-8859-1", "M\xFCller\x80\xA9", Keys({"M", "#129", "l", "l", "e", "r"})},  // a C1 control, ©: none
      {"ISO-8859-15", "\xE9\xA4\xBD", Keys({"#130"})},                      // € and œ have no code
      {"CP1252", "\xE9\x80\xFC", Keys({"#130", "#129"})},
      {"KOI8-R", "\x80\x81\xC1", Keys({"#196", "#179"})},                   // box lines; Cyrillic has none
      {"ISO-8859-1", "\x1b\xE9", Keys({"#130"})},                           // Alt with it: the character
      {"ISO-8859-1", "\x1b[200~\xE9\r\xBD\x1b[201~", Keys({"#130", "#171"})},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
    const InputCharset charset = InputCharset::ForCodeset(c.Codeset);
    ASSERT_FALSE(charset.IsUtf8()) << c.Codeset;
    decoder.SetCharset(charset);
    EXPECT_EQ(DecodeSettled(decoder, c.Bytes), c.Keys) << c.Codeset << " " << Escaped(c.Bytes);
  }
}

// Where the locale names no single-byte set, input is read as UTF-8.
TEST(InputCharset, UnlessSingleByteReadAsUtf8) {
  for (const char* codeset : {"", "UTF-8", "utf8", "ANSI_X3.4-1968", "EUC-JP", "GB18030", "no-such-set"})
    EXPECT_TRUE(InputCharset::ForCodeset(codeset).IsUtf8()) << codeset;
  for (const char* codeset : {"ISO-8859-1", "iso88591", "ISO-8859-5", "KOI8-U", "CP1251", "CP437"})
    EXPECT_FALSE(InputCharset::ForCodeset(codeset).IsUtf8()) << codeset;
}

// The terminals whose key tables the decoder is checked against.
constexpr const char* kTerms[] = {"xterm-256color", "tmux-256color", "screen-256color", "screen", "linux",
                                  "rxvt-unicode-256color", "vt100"};

// A busy program may find only part of a key when it reads, however long it
// has been since the key was sent; while the rest is waiting to be read,
// nothing is settled, and the key comes out whole.
TEST(KeyDecoder, EveryKeySplitAtEveryByteWithTheRestWaiting) {
  constexpr int kLongAgo = 20 * kEscDelayMs;
  for (const char* term : kTerms) {
    const std::vector<KeySequence> table = BuildKeyTable(CapsFor(term));
    std::vector<std::string> sequences = {"\x1b[1;2B", "\x1b[1;2D", "\x1b[17;2~", "\x1b[2$", "\x1bx"};
    for (const KeySequence& k : table) sequences.push_back(k.Bytes);
    for (const std::string& bytes : sequences) {
      KeyDecoder whole(table);
      const std::string expected = DecodeSettled(whole, bytes + "z");
      for (size_t cut = 1; cut < bytes.size(); ++cut) {
        KeyDecoder decoder(table);
        std::string got = Take(decoder, bytes.substr(0, cut), kLongAgo, true);
        got = Joined(got, Take(decoder, bytes.substr(cut) + "z", kLongAgo, true));
        got = Joined(got, DecodeSettled(decoder, ""));
        EXPECT_EQ(got, expected) << term << " " << Escaped(bytes) << " cut after " << cut;
      }
    }
  }
}

// The mouse's reports as terminals send them: SGR (mode 1006) and X10 (mode
// 1000 alone), presses, releases, the wheel and buttons that mean nothing
// here. Whole, split at every byte with the rest waiting, or with the rest
// late, between two keys: the same keys, and no report ever typed as text.
TEST(KeyDecoder, MouseReportsInEverySplit) {
  const struct {
    std::string Bytes;
    std::string Keys;
  } cases[] = {
      {"\x1b[<0;10;5M", Keys({"Click@10,5"})},
      {"\x1b[<0;10;5m", ""},  // the release
      {"\x1b[<64;1;1M", Keys({"WheelUp@1,1"})},
      {"\x1b[<65;80;25M", Keys({"WheelDown@80,25"})},
      {"\x1b[<16;3;4M", Keys({"Click@3,4"})},  // with Ctrl, Meta (8) or Shift (4)
      {"\x1b[<12;3;4M", Keys({"Click@3,4"})},
      {"\x1b[<1;3;4M", ""},                 // the middle button
      {"\x1b[<2;3;4M", ""},                 // the right one
      {"\x1b[<32;3;4M", ""},                // a move with the button down
      {"\x1b[<66;3;4M", ""},                // the wheel sideways
      // Keys() names screen cells only: these are the terminal's.
      {"\x1b[<0;255;200M", "Click@255,200"},
      {"\x1b[<0;256;4M", ""},               // beyond any screen this shows
      {"\x1b[<0;0;4M", ""},
      {"\x1b[<0;3M", ""},
      {"\x1b[<0;3;4;5M", ""},
      {"\x1b[<0;3:1;4M", ""},
      {"\x1b[M *%", Keys({"Click@10,5"})},
      {"\x1b[M#*%", ""},  // X10's release names no button
      {"\x1b[M`!!", Keys({"WheelUp@1,1"})},
      {"\x1b[Ma!!", Keys({"WheelDown@1,1"})},
      {"\x1b[M\"*%", ""},
      {"\x1b[M0*%", Keys({"Click@10,5"})},  // with Ctrl
      // Past column 95 the bytes are above 127: raw numbers, not UTF-8.
      {"\x1b[M \xE8\xC3", "Click@200,163"},
  };
  constexpr int kLongAgo = 20 * kEscDelayMs;
  const std::vector<KeySequence> table = BuildKeyTable(CapsFor("xterm-256color"));
  for (const auto& c : cases) {
    const std::string stream = "a" + c.Bytes + "b";
    const std::string expected = Joined(Joined(Keys({"a"}), c.Keys), Keys({"b"}));
    KeyDecoder whole(table);
    EXPECT_EQ(DecodeSettled(whole, stream), expected) << Escaped(c.Bytes);
    for (size_t cut = 2; cut <= c.Bytes.size(); ++cut) {
      KeyDecoder waiting(table);
      std::string got = Take(waiting, stream.substr(0, cut), kLongAgo, true);
      got = Joined(got, DecodeSettled(waiting, stream.substr(cut)));
      EXPECT_EQ(got, expected) << Escaped(c.Bytes) << " cut after " << cut << ", the rest waiting";
      // An Esc alone that long is the Esc key, whatever follows it.
      if (cut == 2) continue;
      KeyDecoder late(table);
      got = Take(late, stream.substr(0, cut), 400);
      got = Joined(got, DecodeSettled(late, stream.substr(cut)));
      EXPECT_EQ(got, expected) << Escaped(c.Bytes) << " cut after " << cut << ", the rest 400 ms late";
    }
  }
}

// A report whose rest never comes, or that something else cuts short, goes
// whole; what cut it is read as itself.
TEST(KeyDecoder, AMouseReportCutShortIsDroppedNeverTyped) {
  const std::vector<KeySequence> table = BuildKeyTable(CapsFor("xterm-256color"));
  for (const char* partial : {"\x1b[<", "\x1b[<0", "\x1b[<0;10;", "\x1b[<0;10;5", "\x1b[M", "\x1b[M ", "\x1b[M *"}) {
    KeyDecoder decoder(table);
    EXPECT_EQ(Take(decoder, partial, 499), "") << Escaped(partial);
    EXPECT_TRUE(decoder.HasPending()) << Escaped(partial);
    EXPECT_EQ(Take(decoder, "", 500), "") << Escaped(partial);
    EXPECT_FALSE(decoder.HasPending()) << Escaped(partial);
    EXPECT_EQ(DecodeSettled(decoder, "ok"), Keys({"o", "k"})) << Escaped(partial);
  }
  KeyDecoder decoder(table);
  EXPECT_EQ(DecodeSettled(decoder, "\x1b[<0;10\x1b[<0;3;4M\x1b[M *\x1b[A\x1b[<0;1\rx"),
            Keys({"Click@3,4", "Up", "Enter", "x"}));
}

// On a slow link the rest of a key may come well after its start; only a
// lone Esc is settled by the Esc delay. The manual page gives the rest of a
// begun sequence half a second, whatever ESCDELAY says below that.
TEST(KeyDecoder, TheRestOfABegunSequenceMayComeLate) {
  for (const char* escDelay : {"", "0", "100"}) {
    SCOPED_TRACE(std::string("ESCDELAY=") + escDelay);
    KeyDecoder decoder(BuildKeyTable(CapsFor("xterm-256color")));
    decoder.SetEscDelay(EscDelayFromEnvironment(escDelay));
    EXPECT_EQ(Take(decoder, "\x1b[1;", 499), "");
    EXPECT_TRUE(decoder.HasPending());
    EXPECT_EQ(Take(decoder, "5D", 0), Keys({"Ctrl-Left"}));
    // Never completed: dropped, not typed as text.
    EXPECT_EQ(Take(decoder, "\x1b[1;", 500), "");
    EXPECT_FALSE(decoder.HasPending());
    EXPECT_EQ(Take(decoder, "\x1bO", 500), "@24");  // Alt-O typed by hand
  }
}

TEST(KeyDecoder, EscDelayFromTheEnvironment) {
  const struct {
    const char* Value;
    int Ms;
  } cases[] = {{nullptr, 25}, {"", 25},     {"100", 100}, {"0", 0},    {"010", 10},
               {"10000", 10000}, {"10001", 25}, {"-5", 25},   {"abc", 25}, {"12ms", 25},
               {" 5", 25},      {"99999999999999999999", 25}};
  for (const auto& c : cases)
    EXPECT_EQ(EscDelayFromEnvironment(c.Value), c.Ms) << (c.Value ? c.Value : "(unset)");
}

TEST(KeyDecoder, ALoneEscWaitsTheDelaySet) {
  KeyDecoder slow(BuildKeyTable(TerminalCaps{}));
  slow.SetEscDelay(100);
  slow.Feed("\x1b");
  DecodeStep step = slow.Next(60);
  ASSERT_EQ(step.What, DecodeStep::Kind::Wait);
  EXPECT_EQ(step.WaitMs, 40);
  EXPECT_EQ(Describe(slow.Next(100).Key), Keys({"Esc"}));

  KeyDecoder at0(BuildKeyTable(TerminalCaps{}));
  at0.SetEscDelay(0);
  at0.Feed("\x1b");
  EXPECT_EQ(at0.Next(0, true).What, DecodeStep::Kind::Wait);  // the rest may be waiting
  EXPECT_EQ(Describe(at0.Next(0).Key), Keys({"Esc"}));
}

// The answers to the queries sent at start-up, as terminals send them.
const struct {
  const char* Bytes;
  const char* Reply;
} kReplies[] = {
    {"\x1bP>|tmux 3.3a\x1b\\", "reply:0,tmux 3.3a"},
    {"\x1bP>|XTerm(380)\x1b\\", "reply:0,XTerm(380)"},
    {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c", "reply:1,64,1,2,6,9,15,16,17,18,21,22,28"},
    {"\x1b[?6c", "reply:1,6"},
    {"\x1b[>41;380;0c", "reply:2,41,380,0"},
    {"\x1b[>84;0;0c", "reply:2,84,0,0"},
    {"\x1b[?2026;2$y", "reply:3,2026,2"},
    {"\x1bP1$r6 q\x1b\\", "reply:4,6"},
    {"\x1bP1$r0 q\x1b\\", "reply:4,0"},
    {"\x1bP0$r\x1b\\", "reply:4"},
};

// An answer may come whenever the terminal gets to it: alone, between two
// keys, inside a paste; and a read may end anywhere in it, with any wait
// for the rest. It is never a key, and the keys around it stay as they are.
TEST(KeyDecoder, AnswersOfTheTerminalInAnySplitAreNeverKeys) {
  const struct {
    const char* Before;
    const char* After;
    std::string KeysBefore, KeysAfter;
  } places[] = {
      {"", "", "", ""},
      {"a", "b", Keys({"a"}), Keys({"b"})},
      {"\x1b[A", "\x1b[B", Keys({"Up"}), Keys({"Down"})},
      {"\x1b[200~x", "y\x1b[201~\r", Keys({"x"}), Keys({"y", "Enter"})},
  };
  const std::vector<KeySequence> table = BuildKeyTable(CapsFor("xterm-256color"));
  for (const auto& reply : kReplies) {
    for (const auto& place : places) {
      const std::string before = place.Before;
      const std::string stream = before + reply.Bytes + place.After;
      const std::string expected = Joined(Joined(place.KeysBefore, reply.Reply), place.KeysAfter);
      for (size_t cut = before.size() + 1; cut < before.size() + std::strlen(reply.Bytes); ++cut) {
        // A lone Esc that stays alone past the Esc delay is the Esc key,
        // whatever comes after it; outside a paste it gets only that.
        const bool loneEsc = cut == before.size() + 1 && before.rfind("\x1b[200~", 0) != 0;
        for (int quiet : {0, 30, 400}) {
          if (loneEsc && quiet >= kEscDelayMs) continue;
          KeyDecoder decoder(table);
          std::string got = Take(decoder, stream.substr(0, cut), quiet);
          got = Joined(got, DecodeSettled(decoder, stream.substr(cut)));
          EXPECT_EQ(got, expected)
              << Escaped(stream) << " cut after " << cut << ", " << quiet << " ms between";
        }
      }
    }
  }
}

TEST(KeyDecoder, AnAnswerCutOffIsDroppedNeverTyped) {
  const std::vector<KeySequence> table = BuildKeyTable(CapsFor("xterm-256color"));
  for (const char* partial : {"\x1b[?64;1", "\x1b[>41;3", "\x1b[?2026;2$", "\x1bP>|tmux 3", "\x1bP>|tmux 3.3a\x1b",
                              "\x1bP1$r2 q"}) {
    KeyDecoder decoder(table);
    EXPECT_EQ(Take(decoder, partial, 499), "") << Escaped(partial);
    EXPECT_TRUE(decoder.HasPending()) << Escaped(partial);
    EXPECT_EQ(Take(decoder, "", 500), "") << Escaped(partial);
    EXPECT_FALSE(decoder.HasPending()) << Escaped(partial);
    EXPECT_EQ(DecodeSettled(decoder, "ok\r"), Keys({"o", "k", "Enter"})) << Escaped(partial);
  }
  // Keys typed right behind an answer cut short by the link are kept.
  KeyDecoder decoder(table);
  EXPECT_EQ(DecodeSettled(decoder, "\x1b[?64;1\r\x1bP>|tmux\x1b[A"), Keys({"Enter", "Up"}));
  // So are a Backspace and a Ctrl-C typed inside an answer's text.
  EXPECT_EQ(DecodeSettled(decoder, "\x1bP>|tmu\x7f" "x\x1bP>|xt\x03"), Keys({"Backspace", "x", "Ctrl-C"}));
}

// A paste end that trails behind on a slow link still ends the paste; a
// paste whose end is lost lets the keyboard go once the input is quiet.
TEST(KeyDecoder, PasteNeverLocksTheKeyboard) {
  const std::vector<KeySequence> table = BuildKeyTable(CapsFor("xterm-256color"));
  const std::string end = "\x1b[201~";
  for (size_t cut = 1; cut < end.size(); ++cut) {
    for (int quiet : {30, 499}) {
      KeyDecoder decoder(table);
      EXPECT_EQ(Take(decoder, "\x1b[200~k" + end.substr(0, cut), quiet), "#107");
      EXPECT_TRUE(decoder.InPaste());
      EXPECT_EQ(Take(decoder, end.substr(cut) + "\r", 0), Keys({"Enter"}))
          << "cut after " << cut << ", " << quiet << " ms between";
      EXPECT_FALSE(decoder.InPaste());
    }
  }
  KeyDecoder decoder(table);
  EXPECT_EQ(Take(decoder, "\x1b[200~lost", 0), Keys({"l", "o", "s", "t"}));
  // Two quiet seconds, as the manual page says.
  DecodeStep step = decoder.Next(1500);
  ASSERT_EQ(step.What, DecodeStep::Kind::Wait);
  EXPECT_EQ(step.WaitMs, 500);
  EXPECT_EQ(Take(decoder, "\r", 0), "");  // still in the paste: a pasted line end
  EXPECT_EQ(decoder.Next(2000).What, DecodeStep::Kind::Idle);
  EXPECT_FALSE(decoder.InPaste());
  EXPECT_EQ(Take(decoder, "\r", 0), Keys({"Enter"}));
  // A paste end cut short and never completed is not typed either.
  KeyDecoder cut(table);
  EXPECT_EQ(DecodeSettled(cut, "\x1b[200~k\x1b[20"), "#107");
  EXPECT_EQ(Take(cut, "\r", 0), Keys({"Enter"}));
}

TEST(ApplyLinuxShiftState, CtrlTurnsCursorKeysIntoWordMoves) {
  constexpr int kCtrl = 4;
  const struct {
    const char* Key;
    int Shift;
    const char* Result;
  } cases[] = {
      {"Left", kCtrl, "Ctrl-Left"}, {"Right", kCtrl, "Ctrl-Right"}, {"End", kCtrl, "Ctrl-End"},
      {"Left", 0, "Left"},          {"Left", 1, "Left"},             {"Up", kCtrl, "Up"},
      {"a", kCtrl, "a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(ApplyLinuxShiftState(*KeyFromName(c.Key), c.Shift)), Keys({c.Result}))
        << c.Key << " shift " << c.Shift;
}


// The loop tells the queue what a wait or a read just learned of the tty;
// a lone Esc whose delay has run out meanwhile is still decided on what the
// tty holds now, so that the rest of a late sequence is not typed as keys.
TEST(KeyQueue, ALoneEscIsDecidedOnWhatTheTtyHoldsNow) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  KeyQueue queue(fds[0], KeyDecoder(BuildKeyTable(TerminalCaps{})));
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  EXPECT_GT(queue.Take(true, KeyQueue::Input::Readable), 0);
  EXPECT_FALSE(queue.Ready());
  std::this_thread::sleep_for(std::chrono::milliseconds(kEscDelayMs + 20));
  ASSERT_EQ(write(fds[1], "[A", 2), 2);
  queue.Take(true, KeyQueue::Input::Dry);
  ASSERT_TRUE(queue.Ready());
  EXPECT_EQ(Describe(queue.Pop()), Keys({"Up"}));
  EXPECT_FALSE(queue.Ready());
  close(fds[0]);
  close(fds[1]);
}

// A pipe standing in for the tty, holding what was typed.
class TypedAhead {
 public:
  TypedAhead() {
    if (pipe(fds_) != 0 || fcntl(fds_[1], F_SETPIPE_SZ, 1 << 16) < 0) ADD_FAILURE() << "no pipe";
  }
  ~TypedAhead() {
    close(fds_[0]);
    close(fds_[1]);
  }
  void Type(const std::string& bytes) {
    if (write(fds_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ADD_FAILURE() << "short write";
  }
  int Fd() const { return fds_[0]; }
  // Bytes the tty still holds.
  int Unread() const {
    int n = -1;
    ioctl(fds_[0], FIONREAD, &n);
    return n;
  }

 private:
  int fds_[2] = {-1, -1};
};

std::vector<KeyEvent> Popped(KeyQueue& queue) {
  std::vector<KeyEvent> keys;
  while (queue.Ready()) keys.push_back(queue.Pop());
  return keys;
}

// Ctrl-C voids every key read with it, before it and after it in the same
// read, and those typed after it while it waits to be taken.
TEST(KeyQueue, CtrlCVoidsTheKeysReadWithIt) {
  for (const bool keysWanted : {true, false}) {
    for (const char* typed : {"ab\x03", "ab\x03" "cd", "\x03" "cd", "\x1b[A\x03\x1b[B", "\x1b[200~ab\x03" "cd\x1b[201~\r"}) {
      SCOPED_TRACE(Escaped(typed) + (keysWanted ? ", keys wanted" : ", in a pause"));
      TypedAhead tty;
      tty.Type(typed);
      KeyQueue queue(tty.Fd(), KeyDecoder(BuildKeyTable(CapsFor("xterm-256color"))));
      queue.Take(keysWanted);
      tty.Type("ef\r");
      queue.Take(keysWanted);
      EXPECT_EQ(Describe(Popped(queue)), "Break");
    }
  }
}

// What is read is bounded by 1,024 keys waiting, not by the input. Taken as
// they come, keys past the bound wait unread and none is lost; in a pause
// (nobody takes keys) the tty is read dry, the keys past the bound are
// dropped, and a Ctrl-C behind them still stops the program.
TEST(KeyQueue, HoldsAtMost1024KeysAndLosesNoneThatAreWanted) {
  for (const int typed : {1023, 1024, 1025, 20000}) {
    SCOPED_TRACE(std::to_string(typed) + " keys typed ahead");
    {
      TypedAhead tty;
      tty.Type(std::string(static_cast<size_t>(typed), 'a'));
      KeyQueue queue(tty.Fd(), KeyDecoder(BuildKeyTable(TerminalCaps{})));
      queue.Take(true);
      const size_t first = Popped(queue).size();
      EXPECT_EQ(first, std::min(typed, 1024));
      if (typed > 1024 + 4096) {
        EXPECT_GT(tty.Unread(), 0) << "read on past the bound";
      }
      size_t all = first;
      for (int takes = 0; takes < 100 && all < static_cast<size_t>(typed); ++takes) {
        queue.Take(true);
        const size_t got = Popped(queue).size();
        EXPECT_LE(got, 1024u);
        all += got;
      }
      EXPECT_EQ(all, static_cast<size_t>(typed)) << "keys wanted were lost";
    }
    {
      TypedAhead tty;
      tty.Type(std::string(static_cast<size_t>(typed), 'a'));
      KeyQueue queue(tty.Fd(), KeyDecoder(BuildKeyTable(TerminalCaps{})));
      queue.Take(false);
      EXPECT_EQ(tty.Unread(), 0) << "a pause must read the tty dry";
      queue.Take(false);
      EXPECT_EQ(Popped(queue).size(), static_cast<size_t>(std::min(typed, 1024)));
      queue.Take(false);
      EXPECT_EQ(Popped(queue).size(), 0u) << "keys past the bound were kept";
      tty.Type(std::string(static_cast<size_t>(typed), 'a') + "\x03");
      queue.Take(false);
      queue.Take(false);
      EXPECT_EQ(Describe(Popped(queue)), "Break");
    }
  }
}

}  // namespace
