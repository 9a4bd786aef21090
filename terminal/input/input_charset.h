// The character set the user's keyboard types in, as the locale names it,
// and the code page 437 character each typed byte stands for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How the bytes from 0x80 up that the terminal sends are read. UTF-8 (the
// default) is decoded as sequences; a single-byte set (ISO-8859-x, KOI8-x,
// CP125x...) maps each byte on its own. Either way a character without a
// code page 437 form is dropped.
class InputCharset {
 public:
  InputCharset() = default;  // UTF-8

  // The set of a codeset name as nl_langinfo(CODESET) gives it ("UTF-8",
  // "ISO-8859-1", "KOI8-R"). UTF-8 where the name is UTF-8, ASCII, empty,
  // unknown to iconv, or a set of more than one byte a character: UTF-8 is
  // what terminals send there, and there is nothing better to read it as.
  static InputCharset ForCodeset(std::string_view codeset);

  bool IsUtf8() const { return !single_; }
  // For a single-byte set: the code page 437 code of a byte from 0x80 up,
  // nothing where the character has no code page 437 form.
  std::optional<uint8_t> Cp437(uint8_t byte) const;
  // A whole text in this set (a file name, say) in code page 437, with
  // `missing` for what has no code page 437 form or is not well formed.
  std::string ToCp437(std::string_view text, char missing) const;
  // The codeset it was built for; empty for the default UTF-8.
  const std::string& Name() const { return name_; }

 private:
  bool single_ = false;
  std::array<uint8_t, 128> upper_{};  // 0: dropped
  std::string name_;
};

// The codeset of the user's locale (LC_ALL, LC_CTYPE, LANG) without leaving
// the C locale the program runs in: setlocale(LC_CTYPE, "") and
// nl_langinfo(CODESET), then the locale put back. A locale that is named
// but not installed still counts by its name ("de_DE.ISO-8859-1@euro" gives
// "ISO-8859-1"); empty when nothing names one.
std::string LocaleCodeset();
bool IsUtf8Codeset(std::string_view codeset);
// InputCharset::ForCodeset(LocaleCodeset()).
InputCharset InputCharsetForLocale();
