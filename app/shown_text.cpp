#include "shown_text.h"

#include <cstdint>

namespace {

bool Control(uint32_t ch) { return (ch < 0x20 && ch != '\t' && ch != '\n') || (ch >= 0x7F && ch < 0xA0); }

// The length of the well-formed UTF-8 sequence at the start of `bytes` and
// its character; 0 where there is none.
size_t Utf8At(std::string_view bytes, uint32_t& ch) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
  const uint8_t lead = byte(0);
  const size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5                 ? 4
                                                                      : 0;
  if (length == 0 || length > bytes.size()) return 0;
  ch = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    ch = (ch << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and what lies beyond Unicode are no UTF-8.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < least[length] || (ch >= 0xD800 && ch < 0xE000) || ch > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string ShownSafely(std::string_view text, bool utf8) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    uint32_t ch = static_cast<uint8_t>(text.front());
    const size_t length = utf8 ? Utf8At(text, ch) : 1;
    if (length == 0 || Control(ch)) {
      shown += '?';
      text.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    shown.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return shown;
}
