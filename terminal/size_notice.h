// What the terminal shows instead of the screen while it is too small even
// for a view of it: what size is needed, wrapped at word breaks to its width.
#pragma once

#include <string>

#include "terminal/terminal_caps.h"

// The notice for a terminal of columns x rows, cut at its height, with the
// bytes that clear the terminal and hide the cursor before it.
std::string SizeNotice(const TerminalCaps& caps, int columns, int rows);
