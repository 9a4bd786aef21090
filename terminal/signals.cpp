// The handlers and the little they need, kept apart from the backend so that
// everything a handler touches is visible at once. Inside a handler only
// async-signal-safe calls are made: write, poll, tcsetattr, sigaction,
// sigprocmask, raise.
#include "terminal/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace TerminalSignals {
namespace {

// A terminal that takes no output (its reader stopped, a stalled link) must
// not keep a dying program alive: the restore bytes get this long in all.
constexpr int kRestoreWaitMs = 400;
// ...and the note after them this long, which keeps an ending within the
// bound the lines after a run have.
constexpr int kNoteWaitMs = 100;
// ...and, before the modes are put back, the answers to the start-up queries
// this long, if they are still on their way (the first moments of a run).
constexpr int kAnswersWaitMs = 150;

volatile sig_atomic_t g_notes[4] = {};
volatile sig_atomic_t g_oweScreen = 0;
volatile sig_atomic_t g_oweModes = 0;
volatile sig_atomic_t g_oweAnswers = 0;
int g_inFd = -1;
int g_outFd = -1;
int g_wakeFd = -1;
termios g_saved{};
// Two buffers, so that new restore bytes (the writer's options changed) are
// written beside the ones a handler may be reading, then switched to.
struct RestoreBuffer {
  std::array<char, 512> Bytes{};
  size_t Length = 0;
};
RestoreBuffer g_restore[2];
volatile sig_atomic_t g_current = 0;

// The note for standard error, double-buffered as the restore bytes are.
struct NoteBuffer {
  std::array<char, 4096> Bytes{};
  size_t Length = 0;
};
NoteBuffer g_endingNote[2];
volatile sig_atomic_t g_currentNote = 0;

struct sigaction g_previous[NSIG];
bool g_installed[NSIG] = {};

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP (no handler can run), SIGINT and SIGHUP (noted for the main loop)
// and SIGXFSZ (ignored by the program). Crash signals come first.
constexpr int kFixedEndingSignals[] = {
    SIGSEGV, SIGBUS,  SIGFPE,    SIGILL,  SIGABRT, SIGTRAP, SIGSYS,
    SIGTERM, SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
    SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};

volatile sig_atomic_t& NoteFlag(Note note) { return g_notes[static_cast<int>(note)]; }

void Wake() {
  if (g_wakeFd < 0) return;
  const char byte = 0;
  // A full pipe already wakes the loop.
  const ssize_t ignored = write(g_wakeFd, &byte, 1);
  (void)ignored;
}

long long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct sigaction ActionOf(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  return action;
}

void SetHandler(int sig, void (*handler)(int), int flags) {
  const struct sigaction action = ActionOf(handler, flags);
  sigaction(sig, &action, nullptr);
}

void SetDefault(int sig) { SetHandler(sig, SIG_DFL, 0); }

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// SIGINT, SIGHUP (a hangup is the keyboard going away, as when an SSH
// connection drops, and ends the program with the device read fault like any
// other end of input), SIGWINCH and SIGCONT only leave their note.
template <Note note>
void OnNote(int) {
  const int savedErrno = errno;
  NoteFlag(note) = 1;
  Wake();
  errno = savedErrno;
}

// Ctrl-Z and SIGTSTP: the shell gets its terminal back while the program is
// stopped. The main loop takes it over again on the Resume note; that is
// also left when the stop was refused (an orphaned process group).
void OnSuspend(int) {
  const int savedErrno = errno;
  PutTerminalBack();
  SetDefault(SIGTSTP);
  Unblock(SIGTSTP);
  raise(SIGTSTP);
  // Stopped here until SIGCONT.
  SetHandler(SIGTSTP, OnSuspend, SA_RESTART);
  NoteFlag(Note::Resume) = 1;
  Wake();
  errno = savedErrno;
}

// The answers to the start-up queries still on their way are read away
// while the modes are still the program's, up to the primary attributes
// (CSI ? ... c), which end them, so that the shell does not get them as
// typing; with what was typed meanwhile. Safe inside a handler.
void ReadAnswersAway() {
  if (!g_oweAnswers || g_inFd < 0) return;
  const long long deadline = NowMs() + kAnswersWaitMs;
  int state = 0;  // 1: ESC, 2: ESC [, 3: ESC [ ? and its parameters
  for (long long left = kAnswersWaitMs; left > 0; left = deadline - NowMs()) {
    pollfd in{g_inFd, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(g_inFd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (state == 3 && c == 'c') return;
      if (c == '\x1b') state = 1;
      else if (state == 1 && c == '[') state = 2;
      else if (state == 2 && c == '?') state = 3;
      else if (!(state == 3 && ((c >= '0' && c <= '9') || c == ';'))) state = 0;
    }
  }
}

// Ending and crashing signals restore the terminal, then take their default
// course, so a core dump or the parent still sees what happened.
void OnEnd(int sig) {
  const int savedErrno = errno;
  PutScreenBack();
  ReadAnswersAway();
  PutModesBack();
  errno = savedErrno;
  const NoteBuffer& note = g_endingNote[g_currentNote];
  WriteWithin(STDERR_FILENO, std::string_view(note.Bytes.data(), note.Length), kNoteWaitMs);
  g_oweScreen = 0;
  g_oweModes = 0;
  SetDefault(sig);
  Unblock(sig);
  raise(sig);
}

struct Handler {
  int Signal;
  void (*Function)(int);
  int Flags;
  // A signal the parent set to be ignored stays ignored: under nohup, or a
  // shell without job control (where a stop could never be undone).
  bool KeepIgnored;
};

// Job control and resizing restart what they interrupt; SIGINT and SIGHUP
// must end the program wherever it is, so they interrupt.
constexpr Handler kNoteHandlers[] = {
    {SIGINT, OnNote<Note::Interrupt>, 0, true},
    {SIGHUP, OnNote<Note::HangUp>, 0, true},
    {SIGWINCH, OnNote<Note::Resize>, SA_RESTART, false},
    {SIGCONT, OnNote<Note::Resume>, SA_RESTART, false},
    {SIGTSTP, OnSuspend, SA_RESTART, true},
};

// Handlers are swapped as a set, one sigaction a signal: each call puts the
// new handler in and reads the old one back. Every signal waits meanwhile,
// so none meets a handler that is about to be swapped back, and a signal
// that was ignored and is ignored again is dropped, as it would have been.
class AllBlocked {
 public:
  AllBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~AllBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  AllBlocked(const AllBlocked&) = delete;
  AllBlocked& operator=(const AllBlocked&) = delete;

 private:
  sigset_t previous_;
};

void Replace(int sig, void (*handler)(int), int flags, bool keepIgnored) {
  // Where two names share a number, the handler it had is kept only once.
  if (g_installed[sig]) return;
  const struct sigaction ours = ActionOf(handler, flags);
  if (sigaction(sig, &ours, &g_previous[sig]) != 0) return;
  if (keepIgnored && g_previous[sig].sa_handler == SIG_IGN) {
    sigaction(sig, &g_previous[sig], nullptr);
    return;
  }
  g_installed[sig] = true;
}

// Only a handler that is still ours is given back: one someone else set
// meanwhile is put back in its place.
void GiveBack(int sig, void (*ours)(int)) {
  if (!g_installed[sig]) return;
  g_installed[sig] = false;
  // After a hangup SIGHUP stays ignored: the shell forwards it on the way
  // out, and it must not end the program by the signal instead.
  const struct sigaction ignored = ActionOf(SIG_IGN, 0);
  const bool hungUp = sig == SIGHUP && NoteFlag(Note::HangUp);
  struct sigaction current {};
  if (sigaction(sig, hungUp ? &ignored : &g_previous[sig], &current) != 0) return;
  if (current.sa_handler != ours) sigaction(sig, &current, nullptr);
}

}  // namespace

std::span<const int> EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> all(std::begin(kFixedEndingSignals), std::end(kFixedEndingSignals));
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) all.push_back(sig);
    return all;
  }();
  return signals;
}

void SetTerminal(int inFd, int outFd, const termios& saved) {
  g_oweScreen = 0;
  g_oweModes = 0;
  g_oweAnswers = 0;
  g_inFd = inFd;
  g_outFd = outFd;
  g_saved = saved;
}

bool SetRestoreBytes(std::string_view bytes) {
  RestoreBuffer& next = g_restore[1 - g_current];
  if (bytes.size() > next.Bytes.size()) return false;
  std::memcpy(next.Bytes.data(), bytes.data(), bytes.size());
  next.Length = bytes.size();
  g_current = 1 - g_current;
  return true;
}

void SetEndingNote(std::string_view bytes) {
  NoteBuffer& next = g_endingNote[1 - g_currentNote];
  next.Length = std::min(bytes.size(), next.Bytes.size());
  std::memcpy(next.Bytes.data(), bytes.data(), next.Length);
  g_currentNote = 1 - g_currentNote;
}

void OweScreen(bool owed) { g_oweScreen = owed ? 1 : 0; }
void OweModes(bool owed) { g_oweModes = owed ? 1 : 0; }

void OweAnswers(bool owed) { g_oweAnswers = owed ? 1 : 0; }

void PutScreenBack() {
  const RestoreBuffer& restore = g_restore[g_current];
  if (g_oweScreen) WriteWithin(g_outFd, std::string_view(restore.Bytes.data(), restore.Length), kRestoreWaitMs);
}

void PutModesBack() {
  // Not TCSADRAIN: a terminal that takes no output would never drain.
  if (!g_oweModes) return;
  while (tcsetattr(g_inFd, TCSANOW, &g_saved) != 0 && errno == EINTR) {
  }
}

void PutTerminalBack() {
  const int savedErrno = errno;
  PutScreenBack();
  PutModesBack();
  errno = savedErrno;
}

bool WriteWithin(int fd, std::string_view bytes, int waitMs, Bound bound) {
  // A write to a descriptor that blocks takes one byte at a time, which
  // the room poll() reported is always there for.
  const int flags = fcntl(fd, F_GETFL);
  const bool blocks = flags >= 0 && !(flags & O_NONBLOCK);
  long long deadline = NowMs() + waitMs;
  while (!bytes.empty()) {
    const long long left = deadline - NowMs();
    if (left <= 0) return false;
    pollfd out{fd, POLLOUT, 0};
    const int ready = poll(&out, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(out.revents & POLLOUT)) return false;
    const ssize_t written = write(fd, bytes.data(), blocks ? 1 : bytes.size());
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
    if (bound == Bound::Quiet) deadline = NowMs() + waitMs;
  }
  return true;
}

void SetWakeFd(int fd) { g_wakeFd = fd; }

void Install() {
  const AllBlocked blocked;
  for (int sig : EndingSignals()) Replace(sig, OnEnd, 0, true);
  for (const Handler& h : kNoteHandlers) Replace(h.Signal, h.Function, h.Flags, h.KeepIgnored);
}

void Uninstall() {
  const AllBlocked blocked;
  for (const Handler& h : kNoteHandlers) GiveBack(h.Signal, h.Function);
  for (int sig : EndingSignals()) GiveBack(sig, OnEnd);
}

void Leave(Note note) { NoteFlag(note) = 1; }

bool Seen(Note note) { return NoteFlag(note) != 0; }

bool Take(Note note) {
  if (!NoteFlag(note)) return false;
  NoteFlag(note) = 0;
  return true;
}

void ClearNotes() {
  for (auto& note : g_notes) note = 0;
}

}  // namespace TerminalSignals
