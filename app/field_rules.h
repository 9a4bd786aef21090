// What the application's fields take, for the screens and the line mode
// alike: how many characters each holds and which characters can be typed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/keys.h"

// The typed characters a row of the two forms holds, and the one-line entry
// (an unlisted mailer, the sub-domain).
inline constexpr uint8_t FormFieldWidth = 50;
inline constexpr uint8_t EntryFieldWidth = 55;

// A code page 437 character the keyboard can type into a field: from the
// space up, but 127, which the keyboard sends as Backspace.
constexpr bool TypableInField(uint8_t c) { return c >= Key::FirstPrintable && c != 127; }

// Why a typed text, in code page 437, would not go into a field of `width`:
// one line naming the limit; nothing when it would.
std::optional<std::string> FieldRefusal(std::string_view text, uint8_t width);
