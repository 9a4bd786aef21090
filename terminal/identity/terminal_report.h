// joinkit --terminal-report: the start-up queries asked of the terminal
// without taking it over, and what the program makes of the answers printed,
// so that a user who sees something wrong can say which terminal it was.
#pragma once

#include <cstdio>

// Asks the controlling terminal, waits up to a second for its answers and
// prints the report on `out`. The exit status: 0, 1 without a terminal to
// ask, 255 when Ctrl-C (or SIGINT, SIGHUP) cut the wait short.
int RunTerminalReport(std::FILE* out);
