// joinkit --terminal-report: the start-up queries asked of the terminal
// without taking it over, and what the program makes of the answers printed,
// so that a user who sees something wrong can say which terminal it was.
#pragma once

#include <cstdio>
#include <string>

#include "terminal/identity/terminal_identity.h"
#include "terminal/terminal_caps.h"

// Asks the controlling terminal, waits up to a second for its answers and
// prints the report on `out`. The exit status: 0, 1 without a terminal to
// ask, 255 when Ctrl-C (or SIGINT, SIGHUP) cut the wait short.
int RunTerminalReport(std::FILE* out);

// For a user to read and pass on: the answers as they came, the terminal
// they identify and what the program sends it; caps as terminfo has them.
std::string TerminalReport(const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env);
