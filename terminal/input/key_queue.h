// The keyboard: what the tty holds is read without waiting, decoded and
// queued as keys. Ctrl-Z hands the terminal to the shell (job control),
// Ctrl-Break voids what was typed before it, the Linux console's shift state
// tells its Ctrl-cursor keys apart, and the terminal's answers come out
// beside the keys for the loop to act on.
#pragma once

#include <deque>
#include <vector>

#include "console/keys.h"
#include "terminal/loop_base.h"
#include "terminal/input/terminal_keys.h"
#include "terminal/input/terminal_reply.h"

class KeyQueue {
 public:
  KeyQueue(int inFd, KeyDecoder decoder);

  int Fd() const { return inFd_; }
  // The read end of the pipe the signal handlers wake the loop's poll with
  // (-1: none); what woke it is read away before the next wait.
  void SetWakeFd(int fd) { wakeFd_ = fd; }
  int WakeFd() const { return wakeFd_; }
  void DrainWake();

  // Whether inFd is the Linux console, whose shift state is then read.
  void DetectLinuxConsole();
  // Keys typed while the terminal is too small for the screen wait for it
  // to grow: none is handed out but Ctrl-Break, and reading goes on, so
  // that keys past the bound are dropped rather than left in the tty.
  void SetAccepting(bool accepting) { accepting_ = accepting; }
  // See KeyDecoder::ExpectPosition.
  void ExpectPosition() { decoder_.ExpectPosition(); }

  // Reads what the tty already holds, without waiting, and decodes it. The
  // answer is how long to wait before an unfinished sequence is taken as it
  // is (-1: none), 0 while more input is still waiting.
  //
  // What is read is bounded by the queue, not by the input: with keysWanted
  // (the program takes keys as they come) reading stops while kKeysHeld
  // keys wait, and the rest stays in the tty until they are taken; else (a
  // pause, a wait for a file) reading goes on and keys past the bound are
  // dropped, Ctrl-Break never.
  //
  // known is what the caller already learned of the tty just now (a wait
  // that ended, a read that emptied it), which spares asking again; a
  // sequence begun is still only taken as complete on what the tty holds.
  enum class Input { Unknown, Readable, Dry };
  int Take(bool keysWanted, Input known = Input::Unknown);
  void Push(KeyEvent key);
  // A key may be handed out: any while accepting, Ctrl-Break always.
  bool Ready() const { return !keys_.empty() && (accepting_ || BreakQueued()); }
  bool BreakQueued() const { return !keys_.empty() && keys_.front().What == KeyEvent::Kind::Break; }
  KeyEvent Pop();
  void Clear() { keys_.clear(); }
  // The terminal's answers decoded since the last call.
  std::vector<TerminalReply> TakeReplies();

 private:
  bool Full() const { return keys_.size() >= kKeysHeld; }
  bool Readable() const;
  // True when the read emptied the tty.
  bool Read();
  int Decode(bool inputWaiting);

  static constexpr size_t kKeysHeld = 1024;

  int inFd_;
  int wakeFd_ = -1;
  KeyDecoder decoder_;
  std::deque<KeyEvent> keys_;
  std::vector<TerminalReply> replies_;
  // When input was last seen to have run dry: the Esc delay counts from
  // there, not from the last read.
  Clock::time_point dryAt_ = Clock::now();
  bool accepting_ = true;
  bool holding_ = false;  // keys are wanted: read no more while Full
  bool linuxConsole_ = false;
};
