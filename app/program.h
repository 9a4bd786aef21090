// The program's run from start to exit, as one call that tests can repeat.
#pragma once

#include <string>

class ConsoleBackend;

void ShowClosingPage();
// Resets every global record, runs the screens in order on the backend and
// returns the exit status; `report` receives the run-time error line, if any.
int RunJoinkit(ConsoleBackend& backend, std::string& report);
