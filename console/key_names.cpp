#include "key_names.h"

#include <charconv>

namespace {

struct NamedKey {
  std::string_view Name;
  KeyEvent Key;
};

constexpr KeyEvent Ord(uint8_t c) { return {KeyEvent::Kind::Ordinary, c}; }
constexpr KeyEvent Ext(uint8_t s) { return {KeyEvent::Kind::Extended, s}; }

constexpr NamedKey kNamedKeys[] = {
    {"Enter", Ord(13)},         {"Esc", Ord(27)},
    {"Backspace", Ord(8)},      {"Tab", Ord(9)},
    {"Space", Ord(' ')},        {"Ctrl-P", Ord(16)},
    {"Ctrl-C", {KeyEvent::Kind::Break, 0}},
    {"Home", Ext(Scan::Home)},  {"Up", Ext(Scan::Up)},
    {"PgUp", Ext(Scan::PgUp)},  {"Left", Ext(Scan::Left)},
    {"Right", Ext(Scan::Right)}, {"End", Ext(Scan::End)},
    {"Down", Ext(Scan::Down)},  {"PgDn", Ext(Scan::PgDn)},
    {"Ins", Ext(Scan::Ins)},    {"Del", Ext(Scan::Del)},
    {"Ctrl-Left", Ext(Scan::CtrlLeft)}, {"Ctrl-Right", Ext(Scan::CtrlRight)},
    {"Ctrl-End", Ext(Scan::CtrlEnd)},   {"Shift-Tab", Ext(Scan::ShiftTab)},
    {"Shift-F6", Ext(Scan::ShiftF6)},
    {"F1", Ext(59)},  {"F2", Ext(60)}, {"F3", Ext(61)}, {"F4", Ext(62)},
    {"F5", Ext(63)},  {"F6", Ext(64)}, {"F7", Ext(65)}, {"F8", Ext(66)},
    {"F9", Ext(67)},  {"F10", Ext(68)}, {"F11", Ext(Scan::F11)}, {"F12", Ext(Scan::F12)},
};

std::optional<int> Number(std::string_view digits) {
  int value = 0;
  auto [end, err] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (err != std::errc{} || end != digits.data() + digits.size() || value < 0 || value > 255)
    return std::nullopt;
  return value;
}

}  // namespace

std::optional<KeyEvent> KeyFromName(std::string_view name) {
  if (name.size() == 1) return Ord(static_cast<uint8_t>(name[0]));
  for (const auto& k : kNamedKeys)
    if (k.Name == name) return k.Key;
  if (name.size() > 1 && (name[0] == '#' || name[0] == '@')) {
    auto n = Number(name.substr(1));
    if (!n) return std::nullopt;
    return name[0] == '#' ? Ord(static_cast<uint8_t>(*n)) : Ext(static_cast<uint8_t>(*n));
  }
  return std::nullopt;
}
