// Names of keys as a person reads them ("Home", "Ctrl-Right", "a", "Enter"),
// turned into the PC key events that the console delivers.
#pragma once

#include <optional>
#include <string_view>

#include "keys.h"

// A single byte names itself; otherwise one of: Enter Esc Backspace Tab Space
// Ctrl-P Ctrl-C (the break), Home Up PgUp Left Right End Down PgDn Ins Del
// Ctrl-Left Ctrl-Right Ctrl-End Shift-Tab Shift-F6 F1..F12, or "#nnn" for the
// ordinary key of code nnn and "@nnn" for the extended key of scan code nnn;
// the mouse as "Click@x,y", "WheelUp@x,y" or "WheelDown@x,y" on screen
// column x, row y.
std::optional<KeyEvent> KeyFromName(std::string_view name);
