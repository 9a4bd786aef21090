// The locale's character set for typed input, through the C library's
// iconv: each byte of a single-byte set to Unicode, then to code page 437.
#include "terminal/input/input_charset.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>

#include "terminal/cp437.h"

namespace {

bool SameName(std::string_view a, const char* b) {
  const std::string text(a);
  return strcasecmp(text.c_str(), b) == 0;
}

// The set a locale name spells out: "language_TERRITORY.codeset@modifier".
std::string CodesetOfName(std::string_view name) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return "";
  std::string_view codeset = name.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  return std::string(codeset);
}

}  // namespace

bool IsUtf8Codeset(std::string_view codeset) { return SameName(codeset, "UTF-8") || SameName(codeset, "UTF8"); }

InputCharset InputCharset::ForCodeset(std::string_view codeset) {
  InputCharset charset;
  if (codeset.empty() || IsUtf8Codeset(codeset)) return charset;
  for (const char* ascii : {"ANSI_X3.4-1968", "ASCII", "US-ASCII", "646"})
    if (SameName(codeset, ascii)) return charset;
  const std::string name(codeset);
  const iconv_t cd = iconv_open("UTF-32LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return charset;
  InputCharset single;
  single.single_ = true;
  single.name_ = name;
  bool multibyte = false;
  for (int byte = 0x80; byte <= 0xFF && !multibyte; ++byte) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    unsigned char out[8] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    if (done == static_cast<size_t>(-1)) {
      // A byte that starts a longer character: no single-byte set.
      if (errno == EINVAL) multibyte = true;
      continue;  // EILSEQ: a byte the set leaves undefined
    }
    if (sizeof out - outLeft != 4) continue;  // no character, or more than one
    const char32_t ch = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (out[3] << 24));
    single.upper_[byte - 0x80] = Cp437FromUnicode(ch).value_or(0);
  }
  iconv_close(cd);
  return multibyte ? charset : single;
}

std::optional<uint8_t> InputCharset::Cp437(uint8_t byte) const {
  if (byte < 0x80 || upper_[byte - 0x80] == 0) return std::nullopt;
  return upper_[byte - 0x80];
}

std::string LocaleCodeset() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string saved = current ? current : "C";
  std::string codeset;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* name = nl_langinfo(CODESET);
    if (name != nullptr) codeset = name;
  } else {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      codeset = CodesetOfName(value);
      break;
    }
  }
  setlocale(LC_CTYPE, saved.c_str());
  return codeset;
}

InputCharset InputCharsetForLocale() { return InputCharset::ForCodeset(LocaleCodeset()); }

std::string InputCharset::ToCp437(std::string_view text, char missing) const {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    std::optional<uint8_t> code;
    size_t length = 1;
    if (byte < 0x80) {
      code = byte;
    } else if (!single_) {
      const Utf8Sequence sequence = ReadUtf8(text.substr(i));
      if (sequence.Complete) {
        code = Cp437FromUnicode(sequence.Ch);
        length = sequence.Length;
      }
    } else {
      code = Cp437(byte);
    }
    out += static_cast<char>(code.value_or(static_cast<uint8_t>(missing)));
    i += length;
  }
  return out;
}
