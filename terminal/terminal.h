// The console shown in a real terminal: terminfo for what the terminal can
// do, and the tty file descriptors for everything sent and read.
#pragma once

#include <memory>

#include "console/backend.h"

class TerminalConsole : public ConsoleBackend {
 public:
  // Takes over the terminal; a failure throws ProgramStop.
  TerminalConsole();
  // Puts the terminal back as it was (modes, cursor, alternate screen).
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Safe to call more than once; the destructor calls it too.
  void Restore();

  void Show(const ConsoleRecord& console) override;
  KeyEvent ReadKey() override;
  bool KeyWaiting() override;
  void Pause(int ms) override;
  void Bell() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
