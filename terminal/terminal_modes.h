// The terminal's modes, taken over at start (and after a stop) and put back
// from one place: the tty's raw modes, and the bytes of the screen's modes
// for the terminal and the writer's options in use.
#pragma once

#include <termios.h>

#include <functional>
#include <string>

#include "terminal/output/cursor_look.h"
#include "terminal/output/frame_writer.h"
#include "terminal/terminal_caps.h"

// The tty's modes for the program: bytes as they come (Ctrl-C and Ctrl-Z
// too), nothing echoed, output as it is sent, eight bits a byte.
termios RawModes(termios saved);
// Sets fd's modes at once, not once the output has gone out (TCSADRAIN),
// which a stalled terminal may never let happen: what was written is
// already processed as the modes then were, and the wait would keep Ctrl-C
// from being read. interrupted runs when a signal cut the call short, before
// it is tried again (it may end the program). False when the call failed.
bool SetModesAtOnce(int fd, const termios& modes, const std::function<void()>& interrupted);
// The mouse's reports: presses and releases in the SGR form.
std::string MouseOnBytes();
// The alternate screen, the keypad's application mode, bracketed paste and,
// outside UTF-8, the line-drawing set made reachable; with mouse, the
// mouse's reports.
std::string SetupBytes(const TerminalCaps& caps, const WriterOptions& options, bool mouse = false);
// The pen, the cursor (shown, its shape back to the terminal's own), paste
// and keypad modes off, the alternate screen left. Build it again when the
// options change: a cursor shape set through DECSCUSR is reset here too.
// own: what the terminal told of the user's shape, which the cursor gets back.
// mouse: the mouse's reports off too, wherever they may have been set.
std::string RestoreBytes(const TerminalCaps& caps, const WriterOptions& options, const OwnShape& own = {},
                         bool mouse = false);
