// The terminfo entry of a named terminal, for tests of the terminal layer.
#pragma once

#include "terminal/terminal_caps.h"

// A missing entry fails the test and gives an empty set of capabilities.
TerminalCaps CapsFor(const char* term);
