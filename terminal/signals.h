// What the terminal backend does about signals: every signal that would end
// the process puts the terminal back first and then ends it as that signal
// means; Ctrl-Z and SIGTSTP hand the terminal to the shell while stopped;
// SIGINT, SIGHUP, SIGWINCH and SIGCONT only leave a note for the main loop
// and wake its poll(). The state the handlers read lives in signals.cpp.
#pragma once

#include <termios.h>

#include <span>
#include <string_view>

namespace TerminalSignals {

// What a handler leaves for the main loop to act on.
enum class Note { Interrupt, HangUp, Resize, Resume };

// The signals whose default action ends the process and whose handler puts
// the terminal back, then lets that default happen. SIGINT and SIGHUP are
// not among them (they end the program through the main loop), nor is
// SIGXFSZ (ignored, so that a file-size limit is a write error).
std::span<const int> EndingSignals();

// The terminal the handlers put back: the modes for inFd, the screen bytes
// for outFd. Nothing is owed yet.
void SetTerminal(int inFd, int outFd, const termios& saved);
// The bytes that undo the screen set-up (alternate screen, keypad, cursor);
// again whenever they change. False when they do not fit the handlers'
// fixed buffer: the bytes before stay in force then.
bool SetRestoreBytes(std::string_view bytes);
// Which parts of the restore the handlers owe the terminal: the screen
// bytes once the set-up bytes went out, the modes once raw mode is on.
void OweScreen(bool owed);
void OweModes(bool owed);
// The start-up queries went out and their last answer has not come: an
// ending signal reads the answers away (for a bound) before the modes go
// back, so that the shell never gets them as typing.
void OweAnswers(bool owed);
// Put back what is owed, now, without blocking for long on a terminal that
// takes no output; safe inside a handler. The debt stays: a stopped program
// takes the terminal over again when it continues.
void PutScreenBack();
void PutModesBack();
void PutTerminalBack();

// Writes bytes to fd without blocking for longer than waitMs: in all, or
// (Quiet) while the terminal takes nothing. What it has not taken by then
// is dropped: false. Safe inside a handler.
enum class Bound { InAll, Quiet };
bool WriteWithin(int fd, std::string_view bytes, int waitMs, Bound bound = Bound::InAll);

// Bytes for standard error once an ending signal has put the terminal back
// (the note that the draft could not be kept), so that every ending tells
// what the run would have told after it; again whenever they change, empty
// for none. Cut to the handlers' fixed buffer.
void SetEndingNote(std::string_view bytes);

// The write end of the pipe that wakes the main loop's poll(); -1: none.
void SetWakeFd(int fd);

// Installs the handlers, keeping the ones they replace; a signal ignored
// from the start (but SIGWINCH and SIGCONT) is left ignored. The interrupting
// ones come without SA_RESTART: a call that would block for good (a write
// to a terminal that takes nothing, an open()) returns EINTR instead.
void Install();
// Puts back each replaced handler where ours is still installed. After a
// hangup SIGHUP stays ignored, so the shell forwarding it again cannot
// change how the program ends.
void Uninstall();

// Leaves a note as its handler would: the loop saw the hangup itself (end
// of input, EIO), without SIGHUP or before it.
void Leave(Note note);
// Whether the note was left since it was last taken; Take() clears it.
bool Seen(Note note);
bool Take(Note note);
// Clears every note (a fresh terminal set-up).
void ClearNotes();

}  // namespace TerminalSignals
