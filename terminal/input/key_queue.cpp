#include "terminal/input/key_queue.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

namespace {

constexpr uint8_t kCtrlZ = 26;
// How much of what the tty holds is read before it is decoded; a read hands
// over at most 4,095 bytes, and fewer only once the tty holds no more.
constexpr int kReadsPerTake = 16;
constexpr ssize_t kMostPerRead = 4095;
// TIOCLINUX subcode: read the shift state.
constexpr char kLinuxShiftState = 6;

}  // namespace

KeyQueue::KeyQueue(int inFd, KeyDecoder decoder) : inFd_(inFd), decoder_(std::move(decoder)) {}

void KeyQueue::DetectLinuxConsole() {
  char shift = kLinuxShiftState;
  linuxConsole_ = ioctl(inFd_, TIOCLINUX, &shift) == 0;
}

void KeyQueue::DrainWake() {
  char drain[64];
  while (read(wakeFd_, drain, sizeof drain) > 0) {
  }
}

void KeyQueue::Push(KeyEvent key) {
  if (key.What == KeyEvent::Kind::Break) {
    // Everything typed before Ctrl-Break is void; the program stops.
    keys_.clear();
    keys_.push_back(key);
    return;
  }
  if (key.What == KeyEvent::Kind::Ordinary && key.Code == kCtrlZ) {
    raise(SIGTSTP);
    return;
  }
  if (linuxConsole_ && key.What == KeyEvent::Kind::Extended) {
    char shift = kLinuxShiftState;
    if (ioctl(inFd_, TIOCLINUX, &shift) == 0) key = ApplyLinuxShiftState(key, shift);
  }
  // A click on the size notice was aimed at nothing the screen shows.
  if (!accepting_ && key.What == KeyEvent::Kind::Mouse) return;
  if (BreakQueued() || Full()) return;
  keys_.push_back(key);
}

KeyEvent KeyQueue::Pop() {
  const KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

std::vector<TerminalReply> KeyQueue::TakeReplies() {
  std::vector<TerminalReply> replies;
  replies.swap(replies_);
  return replies;
}

// While more input is waiting nothing is taken as complete by time.
int KeyQueue::Decode(bool inputWaiting) {
  for (;;) {
    // The rest is decoded as the keys are taken.
    if (holding_ && Full()) return -1;
    const DecodeStep step = decoder_.Next(MsSince(dryAt_), inputWaiting);
    switch (step.What) {
      case DecodeStep::Kind::Key:
        Push(step.Key);
        continue;
      case DecodeStep::Kind::Reply:
        replies_.push_back(step.Reply);
        continue;
      case DecodeStep::Kind::Wait:
        return inputWaiting ? 0 : step.WaitMs;
      case DecodeStep::Kind::Idle:
      case DecodeStep::Kind::Consumed:  // never handed out
        return -1;
    }
  }
}

bool KeyQueue::Readable() const {
  pollfd in{inFd_, POLLIN, 0};
  return poll(&in, 1, 0) == 1 && (in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
}

bool KeyQueue::Read() {
  char buffer[4096];
  const ssize_t n = read(inFd_, buffer, sizeof buffer);
  if (n > 0) {
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    return n < kMostPerRead;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  // End of file, EIO after a hangup: the keyboard is gone for good.
  TerminalLine::StopHungUp(kReadPlace);
}

int KeyQueue::Take(bool keysWanted, Input known) {
  holding_ = keysWanted && accepting_;
  bool read = false;
  for (int reads = 0;; ++reads) {
    // What has come so far first, so that a full queue reads no more.
    const int wait = Decode(true);
    if (holding_ && Full()) return -1;
    if (reads == kReadsPerTake) return wait;
    // A sequence begun may be taken as complete by time, which the tty
    // decides as it is now, not as it was.
    if (known == Input::Dry && wait >= 0) known = Input::Unknown;
    if (known == Input::Dry || (known == Input::Unknown && !Readable())) break;
    known = Read() ? Input::Dry : Input::Unknown;
    read = true;
  }
  if (read) dryAt_ = Clock::now();
  return Decode(false);
}
