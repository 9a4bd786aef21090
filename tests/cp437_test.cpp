// The code page 437 table: what each code shows as, and which code a typed
// character becomes.
#include "console/cp437.h"

#include <gtest/gtest.h>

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

}  // namespace
