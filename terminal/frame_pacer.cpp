#include "terminal/frame_pacer.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace {

int OutputQueued(int fd) {
  int queued = 0;
  return ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

// The terminal is still busy with what it was sent: a serial line's queue
// has not drained, or a pty holds all it can.
bool OutputBusy(int fd) {
  if (OutputQueued(fd) > 0) return true;
  pollfd out{fd, POLLOUT, 0};
  return poll(&out, 1, 0) == 1 && !(out.revents & POLLOUT);
}

// The line's speed in bytes a second, at 10 bits a byte; fast lines as 38400.
int BytesPerSecond(const termios& modes) {
  int baud = 38400;
  switch (cfgetospeed(&modes)) {
    case B1200: baud = 1200; break;
    case B2400: baud = 2400; break;
    case B4800: baud = 4800; break;
    case B9600: baud = 9600; break;
    case B19200: baud = 19200; break;
    default: break;
  }
  return baud / 10;
}

}  // namespace

void FramePacer::Due() {
  if (due_) return;
  due_ = true;
  dueSince_ = Clock::now();
}

void FramePacer::Resized() {
  resizeSettling_ = true;
  resizedAt_ = Clock::now();
}

bool FramePacer::ResizeSettled() {
  if (!resizeSettling_ || MsSince(resizedAt_) < kResizeQuietMs) return false;
  resizeSettling_ = false;
  return true;
}

int FramePacer::ResizeWait() const {
  if (!resizeSettling_) return -1;
  return std::max(0, kResizeQuietMs - MsSince(resizedAt_));
}

bool FramePacer::MayGo(int writeFd, bool always) const {
  if (!Held()) return false;
  // The terminal is asked last, only when nothing else decides.
  return always || MsSince(dueSince_) >= kOutputBoundMs || !OutputBusy(writeFd);
}

int FramePacer::FrameWait(int writeFd, const termios& modes, bool* room) const {
  *room = false;
  if (!Held()) return -1;
  const int bound = std::max(0, kOutputBoundMs - MsSince(dueSince_));
  const int queued = OutputQueued(writeFd);
  if (queued <= 0) {
    *room = true;
    return bound;
  }
  // About the time the line takes to send what is queued.
  return std::min(bound, std::clamp(queued * 1000 / BytesPerSecond(modes), 1, kFrameBoundMs));
}
