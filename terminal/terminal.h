// The console shown in a real terminal: terminfo for what the terminal can
// do, and the tty file descriptors for everything sent and read.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>

#include "console/backend.h"

// Where the backend runs. FailAt is for tests: that set-up step fails as
// if its call had failed with EIO, so the undo of the steps before it shows.
struct TerminalSetup {
  int InFd = 0;   // the keyboard, and whose modes are changed
  int OutFd = 1;  // the screen
  // --mouse: the mouse's reports are asked for where the terminal is known
  // to give them in the SGR form; without it no mouse mode is ever set.
  bool Mouse = false;
  enum class Step { None, WakePipe, Modes, Screen };
  Step FailAt = Step::None;
};

// Writes text to fd (the terminal, once the program has given it back)
// without blocking for longer than waitMs: in all, or (whileTaking) while
// the terminal takes nothing. What it has not taken by then is dropped:
// false.
bool WriteWithin(int fd, std::string_view text, int waitMs, bool whileTaking = false);
// How long in all the lines printed after the program (^C, a run-time
// error) may take: with the restore bytes' wait it keeps an ending within a
// second whatever the terminal does.
constexpr int kAfterLinesWaitMs = 100;

class TerminalConsole : public ConsoleBackend {
 public:
  // Takes over the terminal; a failure throws ProgramStop and leaves the
  // terminal, the signal handlers and the descriptors as they were. The
  // signal handlers are process-wide, so a second console while one is
  // live is a programming error: std::logic_error.
  explicit TerminalConsole(const TerminalSetup& setup = {});
  // Puts the terminal back as it was (modes, cursor, alternate screen).
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Undoes the set-up steps in reverse; safe to call more than once, the
  // destructor calls it too.
  void Restore();

  void Show(const ConsoleRecord& console) override;
  void SendFrame() override;
  KeyEvent ReadKey() override;
  bool KeyWaiting() override;
  WaitEnd Pause(int ms) override;
  void Bell() override;
  WaitEnd WaitWritable(int fd) override;

 private:
  void SetUp(const TerminalSetup& setup, const termios& saved);

  struct State;
  std::unique_ptr<State> state_;
};
