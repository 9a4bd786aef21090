// The code page 437 table: what each code shows as, and which code a typed
// character becomes.
#include "terminal/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace {

TEST(Cp437Glyphs, AsciiShowsItselfAndTheRestIsDrawable) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = Cp437Glyph(static_cast<uint8_t>(code));
    SCOPED_TRACE(code);
    const auto shown = static_cast<uint32_t>(glyph);
    if (code >= 32 && code < 127) {
      EXPECT_EQ(shown, static_cast<uint32_t>(code));
    }
    // A control character in a cell would act on the terminal instead of showing.
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << std::hex << shown;
    if (code != 0) {
      EXPECT_TRUE(seen.insert(glyph).second) << "two codes share U+" << std::hex << shown;
    }
  }
}

// glibc's own code page 437, one code at a time, as UTF-32: 0 when it has none.
char32_t IconvCp437(uint8_t code) {
  iconv_t cd = iconv_open("UTF-32BE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) cd = iconv_open("UTF-32BE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  char in[1] = {static_cast<char>(code)};
  unsigned char out[4] = {};
  char* from = in;
  char* to = reinterpret_cast<char*>(out);
  size_t inLeft = 1, outLeft = 4;
  const size_t done = iconv(cd, &from, &inLeft, &to, &outLeft);
  iconv_close(cd);
  if (done == static_cast<size_t>(-1) || outLeft != 0) return 0;
  return static_cast<char32_t>(out[0] << 24 | out[1] << 16 | out[2] << 8 | out[3]);
}

// Every code against glibc's table. Where glibc has a control character
// (0 to 31 and 127), a cell shows the character's picture instead: those
// pictures are written out here.
TEST(Cp437Glyphs, AgreeWithIconvAndTheControlPictures) {
  const char32_t pictures[33] = {U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
                                 U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
                                 U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼', U'⌂'};
  ASSERT_EQ(uint32_t(IconvCp437(0x9E)), 0x20A7u) << "glibc's CP437 converter is missing";
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const auto c = static_cast<uint8_t>(code);
    const char32_t glibc = IconvCp437(c);
    if (code < 32 || code == 127) {
      EXPECT_EQ(uint32_t(glibc), uint32_t(code));
      EXPECT_EQ(uint32_t(Cp437Glyph(c)), uint32_t(pictures[code < 32 ? code : 32]));
      continue;
    }
    EXPECT_EQ(uint32_t(Cp437Glyph(c)), uint32_t(glibc)) << std::hex << "U+" << uint32_t(glibc);
    if (code >= 128) {
      EXPECT_EQ(Cp437FromUnicode(glibc), code) << std::hex << "U+" << uint32_t(glibc);
    }
  }
}

TEST(Cp437Glyphs, KnownCodes) {
  const struct {
    uint8_t Code;
    char32_t Glyph;
  } cases[] = {
      {0, U' '},     {1, U'☺'},    {3, U'♥'},    {7, U'•'},    {16, U'►'},   {24, U'↑'},
      {31, U'▼'},    {127, U'⌂'},  {128, U'Ç'},  {129, U'ü'},  {156, U'£'},  {158, U'₧'},
      {169, U'⌐'},   {176, U'░'},  {177, U'▒'},  {178, U'▓'},  {179, U'│'},  {186, U'║'},
      {187, U'╗'},   {191, U'┐'},  {196, U'─'},  {197, U'┼'},  {201, U'╔'},  {205, U'═'},
      {206, U'╬'},   {217, U'┘'},  {218, U'┌'},  {219, U'█'},  {220, U'▄'},  {223, U'▀'},
      {224, U'α'},   {225, U'ß'},  {230, U'µ'},  {236, U'∞'},  {249, U'∙'},  {250, U'·'},
      {254, U'■'},   {255, U'\u00A0'},
  };
  for (const auto& c : cases)
    EXPECT_EQ(uint32_t(Cp437Glyph(c.Code)), uint32_t(c.Glyph)) << "code " << int(c.Code);
}

TEST(Cp437FromUnicode, TypedCharactersFindTheirCode) {
  const struct {
    char32_t Typed;
    int Code;  // -1: not in the character set, ignored
  } cases[] = {
      {U'é', 130}, {U'ü', 129}, {U'ñ', 164}, {U'£', 156}, {U'ß', 225}, {U'Ä', 142}, {U'Ç', 128},
      {U'ÿ', 152}, {U'½', 171}, {U'°', 248}, {U'░', 176}, {U'\u00A0', 255},
      {U'€', -1},  {U'ł', -1},  {U'ő', -1},  {U'日', -1}, {U'😀', -1},
      // The lower symbols stand for control codes; typing one must not make one.
      {U'☺', -1},  {U'♥', -1},  {U'⌂', -1},  {U'A', -1},
  };
  for (const auto& c : cases) {
    const auto code = Cp437FromUnicode(c.Typed);
    EXPECT_EQ(code ? int(*code) : -1, c.Code) << "U+" << std::hex << uint32_t(c.Typed);
  }
  for (int code = 128; code < 256; ++code)
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<uint8_t>(code))), code);
}

TEST(AppendUtf8, EncodesEveryLength) {
  const struct {
    char32_t Ch;
    const char* Bytes;
  } cases[] = {{U'A', "A"}, {U'é', "\xC3\xA9"}, {U'█', "\xE2\x96\x88"}, {U'😀', "\xF0\x9F\x98\x80"}};
  for (const auto& c : cases) {
    std::string out;
    AppendUtf8(out, c.Ch);
    EXPECT_EQ(out, c.Bytes);
  }
}

// Text for the terminal, as the frames and the rescue print give it.
TEST(Cp437Text, GivesGlyphsOrStandInsAndLeavesAsciiAlone) {
  const struct {
    std::string Codes;
    const char* Unicode;
    const char* SevenBit;
  } cases[] = {
      {"Your Name    - %141%", "Your Name    - %141%", "Your Name    - %141%"},
      {"M\x81ller \xC4\xB3", "M\xC3\xBCller \xE2\x94\x80\xE2\x94\x82", "Muller -|"},
      {std::string("\0\x01\x7F", 3), " \xE2\x98\xBA\xE2\x8C\x82", " o^"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437Text(c.Codes, true), c.Unicode) << c.Codes;
    EXPECT_EQ(Cp437Text(c.Codes, false), c.SevenBit) << c.Codes;
  }
}

}  // namespace

namespace {

// Outside UTF-8: every code has a printable ASCII stand-in, and the box and
// shade shapes a DEC line-drawing character that the set really has.
TEST(Cp437SevenBit, EveryCodeHasAPrintableStandIn) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    SCOPED_TRACE(code);
    const auto ascii = static_cast<unsigned char>(Cp437Ascii(c));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << int(ascii);
    if (code >= 32 && code < 127) {
      EXPECT_EQ(ascii, code);
    }
    const char name = Cp437LineDrawing(c);
    if (name != 0) {
      EXPECT_NE(uint32_t(LineDrawingGlyph(name)), 0u) << name;
    }
  }
}

TEST(Cp437SevenBit, KnownShapes) {
  const struct {
    uint8_t Code;
    char Line;  // 0: none
    char Ascii;
  } cases[] = {
      {0xC4, 'q', '-'}, {0xCD, 'q', '='}, {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xDA, 'l', '+'},
      {0xC9, 'l', '+'}, {0xBF, 'k', '+'}, {0xD9, 'j', '+'}, {0xC0, 'm', '+'}, {0xC5, 'n', '+'},
      {0xC3, 't', '+'}, {0xB4, 'u', '+'}, {0xC2, 'w', '+'}, {0xC1, 'v', '+'}, {0xB0, 'a', ':'},
      {0xDB, '0', '#'}, {0xF8, 'f', 'o'}, {0xF1, 'g', '+'}, {0x9C, '}', 'L'}, {0x82, 0, 'e'},
      {0x81, 0, 'u'},   {0x10, '+', '>'}, {0xFF, 0, ' '},   {'A', 0, 'A'},   {0, 0, ' '},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437LineDrawing(c.Code), c.Line) << "code " << int(c.Code);
    EXPECT_EQ(Cp437Ascii(c.Code), c.Ascii) << "code " << int(c.Code);
  }
  // A single-line box shape shows as itself through the line-drawing set.
  for (uint8_t code : {0xC4, 0xB3, 0xDA, 0xBF, 0xC0, 0xD9, 0xC5, 0xC3, 0xB4, 0xC2, 0xC1})
    EXPECT_EQ(uint32_t(LineDrawingGlyph(Cp437LineDrawing(code))), uint32_t(Cp437Glyph(code))) << int(code);
}

}  // namespace
