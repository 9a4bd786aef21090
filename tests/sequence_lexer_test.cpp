// The lexer of what the terminal sends and the backend's number reader.
#include "terminal/input/sequence_lexer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes the Esc byte visible in failure messages, where a raw one could act on the terminal.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += c == '\x1b' ? std::string("\\E") : std::string(1, c);
  return out;
}

// The lexed pieces as "intro private params/intermediates/final/text used".
std::string Lexed(std::string_view bytes, SequenceLexer::Rules rules, size_t cut) {
  const std::optional<Introducer> intro = IntroducerAt(bytes);
  if (!intro) return "none";
  SequenceLexer lexer(*intro, rules);
  // The introducer is two bytes long and already consumed, so the counts of used bytes start after
  // it.
  const std::string_view rest = bytes.substr(2);
  // In two pieces, as a read may cut it; an Esc left unused is given again.
  SequenceLexer::Result r = lexer.Lex(rest.substr(0, cut));
  size_t used = r.Used;
  if (r.What == SequenceLexer::Status::More) {
    r = lexer.Lex(rest.substr(used));
    // Used counts from the start of each piece, so the two are added. For "1;5D" cut after 2, that
    // is 2 + 2 = 4, the same as without a cut.
    used += r.Used;
  }
  const ControlSequence& s = lexer.Sequence();
  // Indexed by the status value, so the words must follow the order of the enumerators.
  const char* status[] = {"more", "done", "broken"};
  std::string out = std::to_string(static_cast<int>(s.Intro)) + " " + (s.Private ? std::string(1, s.Private) : "-") +
                    " " + s.Params + "/" + s.Intermediates + "/" + (s.Final ? std::string(1, s.Final) : "-") + "/" +
                    s.Text + " " + status[static_cast<int>(r.What)] + " " + std::to_string(used);
  if (s.Cut) out += " cut";
  if (s.Malformed) out += " malformed";
  return out;
}

TEST(SequenceLexer, CutsSequencesAndStringsTheSameInAnySplit) {
  const SequenceLexer::Rules plain{};
  const SequenceLexer::Rules keys{.Keep = 62, .IntermediateEnds = true};
  const struct {
    std::string Bytes;
    SequenceLexer::Rules Rules;
    std::string Lexed;
  } cases[] = {
      {"\x1b[1;5D", plain, "0 - 1;5//D/ done 4"},
      {"\x1b[?2026;2$yx", plain, "0 ? 2026;2/$/y/ done 9"},
      {"\x1b[>41;380;0c", plain, "0 > 41;380;0//c/ done 10"},
      {"\x1b[2$z", plain, "0 - 2/$/z/ done 3"},
      {"\x1b[2$z", keys, "0 - 2//$/ done 2"},  // rxvt's Shift-Ins ends at '$'
      {"\x1bO5D", keys, "1 - 5//D/ done 2"},
      {"\x1b[1;\x03", plain, "0 - 1;//-/ broken 2"},
      {"\x1b[1$2y", plain, "0 - 1/$/y/ done 4 malformed"},
      {"\x1bP>|tmux 3.3a\x1b\\", plain, "2 > //|/tmux 3.3a done 13"},
      {"\x1bP1$r0 q\x1b\\", plain, "2 - 1/$/r/0 q done 8"},
      {"\x1bP>|xterm\x07", plain, "2 > //|/xterm done 8"},
      {"\x1bP>|tm\x1b[A", plain, "2 > //|/tm broken 4"},  // the Esc is read afresh
      // A control or DEL inside a string not yet ended cuts it there: that
      // byte is a key typed while the answer was on its way.
      {"\x1bP>|tm\x7fux\x1b\\", plain, "2 > //|/tm broken 4"},
      {"\x1bP>|tm\rux\x1b\\", plain, "2 > //|/tm broken 4"},
      {"\x1bP1$r0\x03 q\x1b\\", plain, "2 - 1/$/r/0 broken 4"},
      {"\x1b]11;rg\x7f" "b\x07", plain, "3 - //-/11;rg broken 5"},
      {"\x1b]11;rg\x18" "b\x07", plain, "3 - //-/11;rg broken 5"},
      {"\x1b[1;\x7f" "5D", plain, "0 - 1;//-/ broken 2"},
      {"\x1b]11;rgb:0/0/0\x1b\\", plain, "3 - //-/11;rgb:0/0/0 done 14"},
      {"\x1b[" + std::string(70, '1') + "~", keys, "0 - " + std::string(62, '1') + "//~/ done 71 cut"},
      {"\x1bP>|abcdef\x1b\\", {.Keep = 5}, "2 > //|/abc done 10 cut"},
      {"\x1bx", plain, "none"},
  };
  for (const auto& c : cases) {
    const std::string whole = Lexed(c.Bytes, c.Rules, c.Bytes.size());
    EXPECT_EQ(whole, c.Lexed) << Escaped(c.Bytes);
    for (size_t cut = 0; c.Bytes.size() > 2 && cut < c.Bytes.size() - 2; ++cut)
      EXPECT_EQ(Lexed(c.Bytes, c.Rules, cut), whole) << Escaped(c.Bytes) << " cut after " << cut;
  }
}

// ReadDecimal stops at the first non-digit and holds large values at the limit, while
// DecimalNumber accepts nothing but digits. In a parameter list an empty place gives the default
// -1, but a final semicolon adds no entry: "7;;" is 7 and -1.
TEST(Numbers, OneReaderForParametersVersionsAndSettings) {
  EXPECT_EQ(ReadDecimal("305a", 9999).Value, 305);
  EXPECT_EQ(ReadDecimal("305a", 9999).Digits, 3u);
  EXPECT_EQ(ReadDecimal("99999999999999999999", 10001).Value, 10001);
  EXPECT_EQ(ReadDecimal("x1", 99).Digits, 0u);
  EXPECT_EQ(DecimalNumber("010", 100), 10);
  for (const char* bad : {"", " 5", "-5", "12ms"}) EXPECT_FALSE(DecimalNumber(bad, 100)) << bad;
  const struct {
    const char* Text;
    std::optional<std::vector<int>> Params;
  } cases[] = {
      {"", std::vector<int>{}},       {"1;5", std::vector<int>{1, 5}}, {";5", std::vector<int>{-1, 5}},
      {"1;", std::vector<int>{1}},    {"7;;", std::vector<int>{7, -1}}, {"123456", std::vector<int>{99999}},
      {"1:2", std::nullopt},          {"?1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadParameters(c.Text, -1, 99999), c.Params) << c.Text;
}

}  // namespace
