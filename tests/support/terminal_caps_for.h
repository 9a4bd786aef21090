// The terminfo entry of a named terminal, for tests of the terminal layer.
#pragma once

#include "terminal/terminal_caps.h"

// A missing entry throws, which fails the test that asked for it.
TerminalCaps CapsFor(const char* term);
