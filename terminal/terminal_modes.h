// The bytes that take the terminal over at start (and after a stop) and the
// bytes that put it back, from one place, for the terminal and the writer's
// options in use.
#pragma once

#include <string>

#include "terminal/terminal_caps.h"
#include "terminal/frame_writer.h"

// The alternate screen, the keypad's application mode, bracketed paste and,
// outside UTF-8, the line-drawing set made reachable.
std::string SetupBytes(const TerminalCaps& caps, const WriterOptions& options);
// The pen, the cursor (shown, its shape back to the terminal's own), paste
// and keypad modes off, the alternate screen left. Build it again when the
// options change: a cursor shape set through DECSCUSR is reset here too.
std::string RestoreBytes(const TerminalCaps& caps, const WriterOptions& options);
