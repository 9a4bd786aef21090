#include "key_names.h"

#include <charconv>

#include "console.h"

namespace {

struct NamedKey {
  std::string_view Name;
  KeyEvent Key;
};

// Names match exactly, case included. F1 to F10 have consecutive scan codes, so F10 is 59 + 9 =
// 68; F11 and F12 lie apart and need their own constants.
constexpr NamedKey kNamedKeys[] = {
    {"Enter", Ord(Key::Enter)},         {"Esc", Ord(Key::Esc)},
    {"Backspace", Ord(Key::Backspace)}, {"Tab", Ord(Key::Tab)},
    {"Space", Ord(Key::Space)},         {"Ctrl-P", Ord(Key::CtrlP)},
    {"Ctrl-C", BreakKey()},
    {"Home", Ext(Scan::Home)},  {"Up", Ext(Scan::Up)},
    {"PgUp", Ext(Scan::PgUp)},  {"Left", Ext(Scan::Left)},
    {"Right", Ext(Scan::Right)}, {"End", Ext(Scan::End)},
    {"Down", Ext(Scan::Down)},  {"PgDn", Ext(Scan::PgDn)},
    {"Ins", Ext(Scan::Ins)},    {"Del", Ext(Scan::Del)},
    {"Ctrl-Left", Ext(Scan::CtrlLeft)}, {"Ctrl-Right", Ext(Scan::CtrlRight)},
    {"Ctrl-End", Ext(Scan::CtrlEnd)},   {"Shift-Tab", Ext(Scan::ShiftTab)},
    {"Shift-F6", Ext(Scan::ShiftF6)},
    {"F1", Ext(Scan::F1)},     {"F2", Ext(Scan::F1 + 1)}, {"F3", Ext(Scan::F1 + 2)},
    {"F4", Ext(Scan::F1 + 3)}, {"F5", Ext(Scan::F1 + 4)}, {"F6", Ext(Scan::F1 + 5)},
    {"F7", Ext(Scan::F1 + 6)}, {"F8", Ext(Scan::F1 + 7)}, {"F9", Ext(Scan::F1 + 8)},
    {"F10", Ext(Scan::F1 + 9)}, {"F11", Ext(Scan::F11)},  {"F12", Ext(Scan::F12)},
};

std::optional<int> Number(std::string_view digits) {
  int value = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The end test rejects trailing characters such as "12x", and the range keeps the later cast to
  // uint8_t exact.
  if (err != std::errc{} || end != digits.data() + digits.size() || value < 0 || value > 255)
    return std::nullopt;
  return value;
}

constexpr NamedKey kMouseKeys[] = {
    {"Click", MouseKey(Scan::MouseClick, 0, 0)},
    {"WheelUp", MouseKey(Scan::WheelUp, 0, 0)},
    {"WheelDown", MouseKey(Scan::WheelDown, 0, 0)},
};

// "Click@27,11": the mouse on screen column 27, row 11.
std::optional<KeyEvent> MouseFromName(std::string_view name) {
  const size_t at = name.find('@');
  const size_t comma = name.find(',', at);
  if (at == std::string_view::npos || comma == std::string_view::npos) return std::nullopt;
  const auto column = Number(name.substr(at + 1, comma - at - 1));
  const auto row = Number(name.substr(comma + 1));
  if (!column || !row || *column < 1 || *column > ScreenColumns || *row < 1 || *row > ScreenRows) return std::nullopt;
  for (const auto& k : kMouseKeys)
    if (k.Name == name.substr(0, at))
      return MouseKey(k.Key.Code, static_cast<uint8_t>(*column), static_cast<uint8_t>(*row));
  return std::nullopt;
}

}  // namespace

std::optional<KeyEvent> KeyFromName(std::string_view name) {
  if (name.size() == 1) return Ord(static_cast<uint8_t>(name[0]));
  if (auto mouse = MouseFromName(name)) return mouse;
  for (const auto& k : kNamedKeys)
    if (k.Name == name) return k.Key;
  if (name.size() > 1 && (name[0] == '#' || name[0] == '@')) {
    auto n = Number(name.substr(1));
    if (!n) return std::nullopt;
    return name[0] == '#' ? Ord(static_cast<uint8_t>(*n)) : Ext(static_cast<uint8_t>(*n));
  }
  return std::nullopt;
}
