// The seam between the console core and whatever shows the cells and reads
// the keyboard: the terminal for people, a script for tests.
#pragma once

#include <poll.h>

#include <cstdint>

#include "console.h"
#include "keys.h"

// How a wait of the backend ended: Break when Ctrl-Break came meanwhile,
// which the console acts on at its next read or write, as the PC does.
enum class WaitEnd { Done, Break };

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Makes the screen show the console's cells, cursor position and cursor
  // type, and flushes. Called before every blocking wait.
  virtual void Show(const ConsoleRecord& console) = 0;
  // Sends the frame that Show made due now, where that cannot block,
  // rather than at the next wait; work that must follow the frame runs then.
  virtual void SendFrame() {}
  // Blocks without spinning until a key arrives.
  virtual KeyEvent ReadKey() = 0;
  // A key is waiting; Ctrl-Break counts as one.
  virtual bool KeyWaiting() = 0;
  virtual WaitEnd Pause(int ms) = 0;
  virtual void Bell() = 0;
  // Blocks without spinning until fd (a file the program writes, such as a
  // FIFO whose reader is slow) can take more bytes. A terminal backend keeps
  // serving the keyboard meanwhile, so Ctrl-Break and a hangup still stop
  // the program.
  virtual WaitEnd WaitWritable(int fd) {
    pollfd out{fd, POLLOUT, 0};
    poll(&out, 1, -1);
    return WaitEnd::Done;
  }
};
