#include "terminal/output_queue.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "terminal/loop_base.h"
#include "terminal/signals.h"

void OutputQueue::Send(const std::string& bytes) {
  pending_ += bytes;
  WritePending();
}

void OutputQueue::StopIfInterrupted(ErrorPlace place) {
  if (TerminalSignals::Seen(TerminalSignals::Note::HangUp)) RunTimeError(IoError::DeviceReadFault, place);
  if (!TerminalSignals::Take(TerminalSignals::Note::Interrupt)) return;
  pending_.clear();
  throw ProgramStop{BreakStatus, {}};
}

void OutputQueue::WritePending() {
  while (!pending_.empty()) {
    const ssize_t written = write(fd_, pending_.data(), pending_.size());
    if (written > 0) {
      pending_.erase(0, static_cast<size_t>(written));
      // A blocking write (where the terminal could not be opened again)
      // cut short by SIGINT or SIGHUP returns what it wrote.
      if (!pending_.empty()) StopIfInterrupted(kWritePlace);
      continue;
    }
    if (written < 0 && errno == EAGAIN) return;
    if (written < 0 && errno == EINTR) {
      StopIfInterrupted(kWritePlace);
      continue;
    }
    pending_.clear();
    if (TerminalLine::HungUp(lineFd_)) TerminalLine::StopHungUp(kWritePlace);
    RunTimeError(IoError::DeviceWriteFault, kWritePlace);
  }
}

void OutputQueue::WritePendingWithin(int waitMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  for (int left = waitMs; !pending_.empty() && left > 0; left = MsUntil(deadline)) {
    pollfd out{fd_, POLLOUT, 0};
    const int ready = poll(&out, 1, left);
    if (ready == 0) break;
    if (ready < 0) StopIfInterrupted(kWritePlace);
    WritePending();
  }
  pending_.clear();
}
