#include "field_rules.h"

std::optional<std::string> FieldRefusal(std::string_view text, uint8_t width) {
  for (size_t i = 0; i < text.size(); ++i)
    if (!TypableInField(static_cast<uint8_t>(text[i])))
      return "character " + std::to_string(i + 1) + " is a control character or not in code page 437";
  if (text.size() > width)
    return "at most " + std::to_string(width) + " characters go here; this has " + std::to_string(text.size());
  return std::nullopt;
}
