#include "terminal/identity/answer_wait.h"

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "terminal/loop_base.h"
#include "terminal/signals.h"

namespace {

bool BrokenOff(const KeyQueue& keys) {
  using TerminalSignals::Note;
  return keys.BreakQueued() || TerminalSignals::Seen(Note::Interrupt) || TerminalSignals::Seen(Note::HangUp);
}

}  // namespace

AnswersEnd AwaitAnswers(KeyQueue& keys, const TerminalIdentity& identity, const AnswerWait& wait,
                        const std::function<void(const TerminalReply&)>& absorb) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(wait.WaitMs);
  while (!identity.Complete()) {
    if (wait.BreakEnds && BrokenOff(keys)) return AnswersEnd::Break;
    const int left = MsUntil(deadline);
    if (left <= 0) return AnswersEnd::TimeUp;
    pollfd fds[2] = {{keys.Fd(), POLLIN, 0}, {wait.SignalEnds ? keys.WakeFd() : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, left);
    if (ready < 0 && errno != EINTR) return AnswersEnd::TimeUp;
    if (wait.SignalEnds && (ready < 0 || fds[1].revents)) return AnswersEnd::Signal;
    keys.Take(false);
    for (const TerminalReply& reply : keys.TakeReplies()) absorb(reply);
  }
  return AnswersEnd::Complete;
}
