/*
 * Tells whether the terminal has hung up, by the noted signal or else a poll that does not wait,
 * and ends the program on it.
 */
#include "terminal/loop_base.h"

#include <poll.h>

#include "terminal/signals.h"

namespace TerminalLine {

bool HungUp(int inFd) {
  if (TerminalSignals::Seen(TerminalSignals::Note::HangUp)) return true;
  pollfd in{inFd, POLLIN, 0};
  return poll(&in, 1, 0) > 0 && (in.revents & POLLHUP);
}

void StopHungUp(ErrorPlace place) {
  TerminalSignals::Leave(TerminalSignals::Note::HangUp);
  RunTimeError(IoError::DeviceReadFault, place);
}

}  // namespace TerminalLine
