// Names of keys as a person reads them ("Home", "Ctrl-Right", "a", "Enter"),
// turned into the PC key events that the console delivers.
#pragma once

#include <optional>
#include <string_view>

#include "backend.h"

// PC scan codes of the extended keys the system knows.
namespace Scan {
constexpr uint8_t ShiftTab = 15;
constexpr uint8_t F1 = 59;  // F1..F10 are 59..68
constexpr uint8_t Home = 71;
constexpr uint8_t Up = 72;
constexpr uint8_t PgUp = 73;
constexpr uint8_t Left = 75;
constexpr uint8_t Right = 77;
constexpr uint8_t End = 79;
constexpr uint8_t Down = 80;
constexpr uint8_t PgDn = 81;
constexpr uint8_t Ins = 82;
constexpr uint8_t Del = 83;
constexpr uint8_t ShiftF6 = 89;
constexpr uint8_t CtrlLeft = 115;
constexpr uint8_t CtrlRight = 116;
constexpr uint8_t CtrlEnd = 117;
constexpr uint8_t F11 = 133;
constexpr uint8_t F12 = 134;
}  // namespace Scan

// A single byte names itself; otherwise one of: Enter Esc Backspace Tab Space
// Ctrl-P Ctrl-C (the break), Home Up PgUp Left Right End Down PgDn Ins Del
// Ctrl-Left Ctrl-Right Ctrl-End Shift-Tab Shift-F6 F1..F12, or "#nnn" for the
// ordinary key of code nnn and "@nnn" for the extended key of scan code nnn.
std::optional<KeyEvent> KeyFromName(std::string_view name);
