#include "terminal/frame_pacer.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>

int TtyOutputLine::Queued() const {
  int queued = 0;
  return ioctl(fd_, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

bool TtyOutputLine::Busy() const {
  if (Queued() > 0) return true;
  pollfd out{fd_, POLLOUT, 0};
  return poll(&out, 1, 0) == 1 && !(out.revents & POLLOUT);
}

// At 10 bits a byte; fast lines as 38400.
int TtyOutputLine::BytesPerSecond() const {
  int baud = 38400;
  switch (cfgetospeed(&modes_)) {
    case B1200: baud = 1200; break;
    case B2400: baud = 2400; break;
    case B4800: baud = 4800; break;
    case B9600: baud = 9600; break;
    case B19200: baud = 19200; break;
    default: break;
  }
  return baud / 10;
}

void FramePacer::Due(Clock::time_point now) {
  if (due_) return;
  due_ = true;
  dueSince_ = now;
}

void FramePacer::Resized(Clock::time_point now) {
  resizeSettling_ = true;
  resizedAt_ = now;
}

bool FramePacer::ResizeSettled(Clock::time_point now) {
  if (!resizeSettling_ || MsBetween(resizedAt_, now) < kResizeQuietMs) return false;
  resizeSettling_ = false;
  return true;
}

int FramePacer::ResizeWait(Clock::time_point now) const {
  if (!resizeSettling_) return -1;
  return std::max(0, kResizeQuietMs - MsBetween(resizedAt_, now));
}

bool FramePacer::MayGo(Clock::time_point now, bool always, const OutputLine& line) const {
  if (!Held()) return false;
  // The terminal is asked last, only when nothing else decides.
  return always || MsBetween(dueSince_, now) >= kOutputBoundMs || !line.Busy();
}

FrameWait FramePacer::WaitForFrame(Clock::time_point now, const OutputLine& line) const {
  if (!Held()) return {};
  const int bound = std::max(0, kOutputBoundMs - MsBetween(dueSince_, now));
  const int queued = line.Queued();
  if (queued <= 0) return {bound, true};
  // About the time the line takes to send what is queued.
  return {std::min(bound, std::clamp(queued * 1000 / line.BytesPerSecond(), 1, kFrameBoundMs)), false};
}
