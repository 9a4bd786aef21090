// The keys as the PC keyboard delivers them: an ordinary key is one
// character, an extended key a 0 followed by its scan code. Every layer
// names keys by these constants.
#pragma once

#include <cstdint>

struct KeyEvent {
  // Mouse: a click or a wheel turn on screen cell (Column, Row), its Code
  // one of the mouse's scan codes below.
  enum class Kind { Ordinary, Extended, Break, Mouse };
  Kind What = Kind::Ordinary;
  uint8_t Code = 0;  // the character, or the scan code of an extended key
  uint8_t Column = 0;  // 1-based screen cell, for Mouse only
  uint8_t Row = 0;
};

constexpr KeyEvent Ord(uint8_t code) { return {KeyEvent::Kind::Ordinary, code}; }
constexpr KeyEvent Ext(uint8_t scan) { return {KeyEvent::Kind::Extended, scan}; }
constexpr KeyEvent BreakKey() { return {KeyEvent::Kind::Break, 0}; }
constexpr KeyEvent MouseKey(uint8_t scan, uint8_t column, uint8_t row) {
  return {KeyEvent::Kind::Mouse, scan, column, row};
}

// The ordinary keys that mean more than the character they carry.
namespace Key {
constexpr uint8_t ExtendedPrefix = 0;  // the scan code follows
constexpr uint8_t Backspace = 8;
constexpr uint8_t Tab = 9;
constexpr uint8_t Enter = 13;
constexpr uint8_t CtrlP = 16;
constexpr uint8_t Esc = 27;
constexpr uint8_t Space = 32;
constexpr uint8_t FirstPrintable = Space;
}  // namespace Key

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
// No PC key sends these. The console hands the mouse out as an extended key
// of one of them, and only to a key read that takes the mouse; they are no
// letter, Enter or Esc, so a reader that judges scan codes as characters
// (the yes/no prompt) takes none of them for an answer.
constexpr uint8_t MouseClick = 240;  // the left button went down
constexpr uint8_t WheelUp = 241;
constexpr uint8_t WheelDown = 242;
constexpr bool IsMouse(uint8_t scan) { return scan >= MouseClick && scan <= WheelDown; }
}  // namespace Scan
