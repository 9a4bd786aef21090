/*
 * Refuses to start a terminal console: the constructor throws ProgramStop with status 160, so no
 * object exists for the other methods to work on.
 */
#include "terminal.h"

#include "run_error.h"

// Placeholder until the ncursesw console lands.
TerminalConsole::TerminalConsole() { RunTimeError(IoError::DeviceWriteFault, {0x0001, 0x0001}); }
TerminalConsole::~TerminalConsole() { Restore(); }
void TerminalConsole::Restore() {}
void TerminalConsole::Show(const ConsoleRecord&) {}
KeyEvent TerminalConsole::ReadKey() { return {}; }
bool TerminalConsole::KeyWaiting() { return false; }
void TerminalConsole::Pause(int) {}
void TerminalConsole::Bell() {}
