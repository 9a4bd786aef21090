// The one wait for the terminal's answers to the start-up queries, for the
// start (the first frame is drawn for the terminal it is), the end (answers
// still on their way are not left for the shell) and the report.
#pragma once

#include <functional>

#include "terminal/identity/terminal_identity.h"
#include "terminal/input/key_queue.h"
#include "terminal/input/terminal_reply.h"

struct AnswerWait {
  int WaitMs = 0;
  // A signal's note, which wakes the loop through the key queue's wake
  // pipe, ends the wait for the loop to serve it.
  bool SignalEnds = false;
  // Ctrl-C, SIGINT or a hangup cut the wait short (the report).
  bool BreakEnds = false;
};

enum class AnswersEnd { Complete, TimeUp, Signal, Break };

// Reads the keyboard through keys until identity is complete (the last
// answer came) or the wait ends; each answer goes to absorb, which is to
// bring it into identity. Keys typed meanwhile are queued.
AnswersEnd AwaitAnswers(KeyQueue& keys, const TerminalIdentity& identity, const AnswerWait& wait,
                        const std::function<void(const TerminalReply&)>& absorb);
