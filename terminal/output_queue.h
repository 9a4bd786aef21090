// The loop's output: what the terminal takes now is written, the rest waits
// here and goes as the terminal makes room, so that no wait for output keeps
// the keyboard, the Esc delay or an ending waiting.
#pragma once

#include <string>

#include "console/run_error.h"

class OutputQueue {
 public:
  // fd: where the bytes go (a description of the terminal that does not
  // block, where the terminal could be opened again); lineFd: the keyboard,
  // whose hangup makes a failed write the read fault.
  OutputQueue(int fd, int lineFd) : fd_(fd), lineFd_(lineFd) {}

  void SetFd(int fd) { fd_ = fd; }
  int Fd() const { return fd_; }
  bool Empty() const { return pending_.empty(); }
  size_t Size() const { return pending_.size(); }
  // Waits with the rest, without writing now (a bell goes with the next frame).
  void Add(const std::string& bytes) { pending_ += bytes; }

  // Sends what the terminal takes now; the rest waits.
  void Send(const std::string& bytes);
  // Writes on what waits, as far as the terminal takes it now.
  void WritePending();
  // At the end: what is still to go, for as long as the terminal takes it
  // within waitMs (a signal that interrupts ends it sooner), so that the
  // restore bytes never follow half a sequence; the rest is dropped.
  void WritePendingWithin(int waitMs);

  // Where the program cannot wait for the main loop: a hangup ends it with
  // the read fault, Ctrl-Break (SIGINT) as a break, and what waits to go
  // then is dropped.
  void StopIfInterrupted(ErrorPlace place);

 private:
  int fd_;
  int lineFd_;
  std::string pending_;
};
