// The terminal backend: raw mode and the alternate screen on the tty, keys
// read with poll() and decoded from terminfo's strings, frames written by the
// frame writer. What signals do is in signals.cpp; the set-up here registers
// the undo of each step as it succeeds, and Restore() runs them in reverse.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "terminal/frame_pacer.h"
#include "terminal/input/key_queue.h"
#include "terminal/loop_base.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_caps.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/input/terminal_keys.h"
#include "terminal/terminal_modes.h"
#include "terminal/output/frame_writer.h"
#include "terminal/output/screen_view.h"
#include "terminal/signals.h"

namespace {

using TerminalSignals::Note;

// The signal handlers and their notes are process-wide: one live console.
bool g_consoleLive = false;

}  // namespace

// The loop: every wait is here, and each serves the keyboard, the signals'
// notes and the frame pacer while it lasts.
struct TerminalConsole::State {
  int InFd;
  int OutFd;
  int WakeRead = -1;
  // Frames go out through a description of the terminal of their own that
  // does not block, so that the keyboard is served while the terminal is
  // slow to take them; OutFd where the terminal cannot be opened again.
  int WriteFd;
  // The undo of each set-up step that succeeded, run in reverse by Restore.
  std::vector<std::function<void()>> Undo;
  TerminalCaps Caps;
  // What the surroundings tell before the terminal has answered.
  Environment Surroundings;
  WriterOptions Options;
  FrameWriter Writer;
  KeyQueue Keys;
  FramePacer Pacer;
  termios Raw{};
  std::string Setup;
  std::array<ScreenCell, ScreenCellCount> Wanted{};
  CursorView Cursor;
  // The screen as a terminal of another size shows it.
  ScreenView View;
  std::array<ScreenCell, ScreenCellCount> Viewed{};
  std::string PendingOut;
  int Columns = ScreenColumns;
  int Rows = ScreenRows;
  bool NoticeShown = false;  // for the size in Columns and Rows
  // Who the terminal is, from its answers to the start-up queries.
  TerminalIdentity Identity;
  bool QueriesSent = false;
  bool Ending = false;  // Restore has begun

  State(int inFd, int outFd, TerminalCaps caps, int columns)
      : InFd(inFd),
        OutFd(outFd),
        WriteFd(outFd),
        Caps(std::move(caps)),
        Surroundings(EnvironmentHere()),
        Options(ChooseWriterOptions(Caps, TerminalIdentity{}, Surroundings)),
        Writer(Caps, columns, Options),
        Keys(inFd, KeyDecoderFor(Caps)) {}

  static KeyDecoder KeyDecoderFor(const TerminalCaps& caps) {
    KeyDecoder decoder = ::KeyDecoderFor(caps);
    decoder.SetEscDelay(EscDelayFromEnvironment(std::getenv("ESCDELAY")));
    decoder.SetCharset(InputCharsetForLocale());
    return decoder;
  }

  bool Fits() const { return Columns >= kViewMinColumns && Rows >= kViewMinRows; }

  [[noreturn]] void StopForBreak() {
    PendingOut.clear();
    throw ProgramStop{BreakStatus, {}};
  }

  // Where the program cannot wait for the main loop: a hangup ends it with
  // the read fault, Ctrl-Break (SIGINT) as a break.
  void StopIfInterrupted(ErrorPlace place) {
    if (TerminalSignals::Seen(Note::HangUp)) RunTimeError(IoError::DeviceReadFault, place);
    if (TerminalSignals::Take(Note::Interrupt)) StopForBreak();
  }

  // Sends what the terminal takes now; the rest waits in PendingOut, which
  // every wait writes on as the terminal makes room, so that no wait for
  // output keeps the keyboard, the Esc delay or an ending waiting.
  void Send(std::string bytes) {
    PendingOut += bytes;
    WritePending();
  }

  void WritePending() {
    while (!PendingOut.empty()) {
      const ssize_t written = write(WriteFd, PendingOut.data(), PendingOut.size());
      if (written > 0) {
        PendingOut.erase(0, static_cast<size_t>(written));
        // A blocking write (where the terminal could not be opened again)
        // cut short by SIGINT or SIGHUP returns what it wrote.
        if (!PendingOut.empty()) StopIfInterrupted(kWritePlace);
        continue;
      }
      if (written < 0 && errno == EAGAIN) return;
      if (written < 0 && errno == EINTR) {
        StopIfInterrupted(kWritePlace);
        continue;
      }
      PendingOut.clear();
      if (TerminalLine::HungUp(InFd)) TerminalLine::StopHungUp(kWritePlace);
      RunTimeError(IoError::DeviceWriteFault, kWritePlace);
    }
  }

  // At the end: what is still to go, for as long as the terminal takes it
  // within waitMs, so that the restore bytes never follow half a sequence.
  void WritePendingWithin(int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (int left = waitMs; !PendingOut.empty() && left > 0; left = MsUntil(deadline)) {
      pollfd out{WriteFd, POLLOUT, 0};
      if (poll(&out, 1, left) == 0) break;
      WritePending();
    }
    PendingOut.clear();
  }

  void ReadSize() {
    winsize size{};
    if (ioctl(OutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      Columns = size.ws_col;
      Rows = size.ws_row;
    }
    Writer.SetTerminalSize(Columns, Rows);
    Keys.SetAccepting(Fits());
  }

  void Draw() {
    Pacer.Drawn();
    std::string out;
    if (Fits()) {
      NoticeShown = false;
      out += ViewedFrame();
    } else if (!NoticeShown) {
      Writer.Invalidate();
      out += SizeNotice(Caps, Columns, Rows);
      NoticeShown = true;
    }
    Send(std::move(out));
  }

  // The frame through the view, laid out anew for every frame: what it
  // leaves out depends on what the screen shows and where the cursor is.
  std::string ViewedFrame() {
    View.Layout(Wanted.data(), {Cursor.Row, Cursor.Column}, Rows, Columns);
    if (View.Whole()) return Writer.Frame(Wanted.data(), Cursor);
    View.Compose(Wanted.data(), Viewed.data());
    CursorView cursor = Cursor;
    const CellPlace at = View.TerminalPlace({Cursor.Row, Cursor.Column}).value_or(CellPlace{});
    cursor.Row = at.Row;
    cursor.Column = at.Column;
    return Writer.Frame(Viewed.data(), cursor);
  }

  // The terminal may show anything now (resized, or back from a stop). A
  // frame whose start the terminal has not taken yet goes once it has.
  void Redraw() {
    ReadSize();
    Writer.Invalidate();
    NoticeShown = false;
    Pacer.Due();
    if (PendingOut.empty()) Draw();
  }

  // Before a wait: the frame due goes out when the pacer lets it, and once
  // the last one is out.
  void Flush(bool always = false) {
    if (PendingOut.empty() && Pacer.MayGo(WriteFd, always)) Draw();
  }

  // At once, not once the output has gone out (TCSADRAIN), which a stalled
  // terminal may never let happen: what was written is already processed
  // as the modes then were, and the wait would keep Ctrl-C from being read.
  bool SetModes(const termios& modes) {
    while (tcsetattr(InFd, TCSANOW, &modes) != 0) {
      if (errno != EINTR) return false;
      StopIfInterrupted(kModePlace);
    }
    return true;
  }

  void ServiceSignals() {
    // The hangup note stays: once seen, it decides how the program ends.
    if (TerminalSignals::Seen(Note::HangUp))
      RunTimeError(IoError::DeviceReadFault, PendingOut.empty() ? kReadPlace : kWritePlace);
    if (TerminalSignals::Take(Note::Interrupt)) Keys.Push(BreakKey());
    if (TerminalSignals::Take(Note::Resume)) {
      SetModes(Raw);
      Send(Setup);
      Redraw();
    }
    if (TerminalSignals::Take(Note::Resize)) Pacer.Resized();
    if (Pacer.ResizeSettled()) Redraw();
  }

  // The terminal answered a query; once its answers are in, frames use
  // what they allow.
  void Absorb(const TerminalReply& reply) {
    const bool before = Identity.Complete();
    Identity.Absorb(reply);
    if (before || !Identity.Complete()) return;
    Options = ChooseWriterOptions(Caps, Identity, Surroundings);
    // What was drawn before the answers may be wrong on this terminal.
    if (Writer.SetOptions(Options)) Pacer.Due();
    Setup = SetupBytes(Caps, Options);
    TerminalSignals::SetRestoreBytes(RestoreBytes(Caps, Options, OwnShapeOf(Identity, Surroundings)));
  }

  // Reads and decodes what the tty holds, and acts on the answers in it;
  // the answer is as for KeyQueue::Take.
  int TakeInput(bool keysWanted = false, KeyQueue::Input known = KeyQueue::Input::Unknown) {
    const int wait = Keys.Take(keysWanted, known);
    for (const TerminalReply& reply : Keys.TakeReplies()) Absorb(reply);
    return wait;
  }

  void DrainWake() {
    char drain[64];
    while (read(WakeRead, drain, sizeof drain) > 0) {
    }
  }

  // One wait of at most timeoutMs (-1: no bound of its own) for input, a
  // signal or (with writeFd) room to write, which also ends when a begun
  // sequence or a resize settles and writes on what is still to go as the
  // terminal takes it; then everything that arrived is taken in. None when
  // a key (forKey) or a Break is already queued. True when writeFd can be
  // written (or its write will fail). taken: the caller has just taken in
  // what the tty held, and it held no more.
  bool Poll(int timeoutMs, bool forKey, int writeFd, bool taken = false) {
    using Input = KeyQueue::Input;
    ServiceSignals();
    int wait = Soonest(timeoutMs, TakeInput(forKey, taken ? Input::Dry : Input::Unknown));
    if (forKey ? Keys.Ready() : Keys.BreakQueued()) return false;
    wait = Soonest(wait, Pacer.ResizeWait());
    // A key wait with a frame held back for a busy terminal also ends when
    // the terminal can take it, or after a while.
    bool room = false;
    if (forKey) wait = Soonest(wait, Pacer.FrameWait(WriteFd, Raw, &room));
    const int outFd = room || !PendingOut.empty() ? WriteFd : -1;
    pollfd fds[4] = {{InFd, POLLIN, 0}, {WakeRead, POLLIN, 0}, {writeFd, POLLOUT, 0}, {outFd, POLLOUT, 0}};
    const int ready = poll(fds, 4, wait);
    if (ready < 0 && errno != EINTR) RunTimeError(IoError::DeviceReadFault, kReadPlace);
    if (ready > 0 && fds[1].revents) DrainWake();
    if (ready > 0 && fds[3].revents) WritePending();
    ServiceSignals();
    // What the wait saw of the keyboard is what the tty holds.
    TakeInput(forKey, ready < 0 ? Input::Unknown : fds[0].revents ? Input::Readable : Input::Dry);
    return ready > 0 && writeFd >= 0 && fds[2].revents != 0;
  }

  // Ctrl-Break typed during a wait that asks for no key ends it.
  WaitEnd EndOfWait() {
    if (!Keys.BreakQueued()) return WaitEnd::Done;
    Keys.Pop();
    return WaitEnd::Break;
  }

  // Each Poll ends by taking in what the tty holds, which the next one
  // need not ask for again.
  KeyEvent WaitForKey() {
    ServiceSignals();
    TakeInput(true);
    for (;;) {
      if (Keys.Ready()) return Keys.Pop();
      Flush();
      Poll(-1, true, -1, true);
      ServiceSignals();
    }
  }

  WaitEnd WaitFor(int ms) {
    Flush(true);
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    // The keyboard is served even by a pause of no length.
    bool taken = false;
    for (int left = ms; !Keys.BreakQueued(); left = MsUntil(deadline)) {
      Poll(left, false, -1, taken);
      taken = true;
      if (left <= 0) break;
    }
    return EndOfWait();
  }

  WaitEnd WaitWritable(int fd) {
    Flush(true);
    for (bool taken = false; !Poll(-1, false, fd, taken) && !Keys.BreakQueued(); taken = true) {
    }
    return EndOfWait();
  }

  // At the start: the answers to the start-up queries, up to the last one
  // (DA1), for at most waitMs, so that the first frame is drawn with what
  // the terminal allows. Keys typed meanwhile are queued; a signal ends the
  // wait for the loop to serve it.
  void AwaitFirstAnswers(int waitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (!Identity.Complete()) {
      const int left = MsUntil(deadline);
      if (left <= 0) return;
      pollfd fds[2] = {{InFd, POLLIN, 0}, {WakeRead, POLLIN, 0}};
      const int ready = poll(fds, 2, left);
      if (ready < 0 && errno != EINTR) return;
      if (ready < 0 || fds[1].revents) return;
      TakeInput();
    }
  }

  // At the end: the answers to the start-up queries still on their way are
  // read, so that they do not land in the shell; what is typed meanwhile
  // goes with them.
  void AwaitAnswers() {
    if (!QueriesSent || Identity.Complete() || TerminalLine::HungUp(InFd)) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    try {
      while (!Identity.Complete()) {
        TakeInput();
        const int left = MsUntil(deadline);
        if (left <= 0) break;
        pollfd in{InFd, POLLIN, 0};
        if (poll(&in, 1, left) < 0 && errno != EINTR) break;
      }
    } catch (const ProgramStop&) {
      // The keyboard went away: nothing more can come.
    }
    Keys.Clear();
  }

  // The steps of the set-up, each registering its undo as soon as it
  // succeeded; failing stands in for the step's call failing (in tests).
  void OpenWakePipe(bool failing) {
    int wake[2];
    if (failing || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
      const int err = errno;
      RunTimeError(err == EMFILE || err == ENFILE ? IoError::TooManyOpenFiles : IoError::DeviceReadFault, kModePlace);
    }
    WakeRead = wake[0];
    TerminalSignals::SetWakeFd(wake[1]);
    Undo.emplace_back([this, wake] {
      TerminalSignals::SetWakeFd(-1);
      close(wake[1]);
      close(wake[0]);
      WakeRead = -1;
    });
  }

  void TakeModes(const termios& saved, bool failing) {
    Raw = RawModes(saved);
    if (failing || !SetModes(Raw)) RunTimeError(IoError::DeviceReadFault, kModePlace);
    TerminalSignals::OweModes(true);
    Undo.emplace_back([] {
      TerminalSignals::PutModesBack();
      TerminalSignals::OweModes(false);
    });
  }

  void TakeScreen(bool failing) {
    // Owed from the first byte on: a set-up cut short is undone whole.
    TerminalSignals::OweScreen(true);
    Undo.emplace_back([] {
      TerminalSignals::PutScreenBack();
      TerminalSignals::OweScreen(false);
    });
    if (failing) RunTimeError(IoError::DeviceWriteFault, kWritePlace);
    // The queries go right after the set-up, ahead of the first frame, whose
    // clear wipes out whatever a terminal that misreads one shows for it.
    Send(Setup + IdentityQueries());
    QueriesSent = true;
    ReadSize();
  }

  // The terminal once more, for frames only; this process's copy of it,
  // shared with the shell, stays as it was.
  void OpenFrameFd() {
    const char* name = ttyname(OutFd);
    const int writeFd = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
    if (writeFd < 0) return;
    WriteFd = writeFd;
    Undo.emplace_back([this, writeFd] {
      close(writeFd);
      WriteFd = OutFd;
    });
  }
};

namespace {

// A test's stand-in for a call that failed.
bool Fails(const TerminalSetup& setup, TerminalSetup::Step step) {
  if (setup.FailAt != step) return false;
  errno = EIO;
  return true;
}

}  // namespace

TerminalConsole::TerminalConsole(const TerminalSetup& setup) {
  if (g_consoleLive) throw std::logic_error("TerminalConsole: another one already owns the terminal and the signals");
  std::optional<TerminalCaps> caps = LoadTerminalCaps(nullptr, setup.OutFd);
  // An unknown TERM still gets a usable screen from the plainest entry.
  if (!caps || !caps->Has(Cap::cup)) caps = LoadTerminalCaps("vt100", setup.OutFd);
  if (!caps || !caps->Has(Cap::cup)) RunTimeError(IoError::DeviceWriteFault, kSetupPlace);
  termios saved{};
  if (tcgetattr(setup.InFd, &saved) != 0) RunTimeError(IoError::DeviceReadFault, kModePlace);

  winsize size{};
  const bool sized = ioctl(setup.OutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  state_ = std::make_unique<State>(setup.InFd, setup.OutFd, std::move(*caps), sized ? size.ws_col : ScreenColumns);
  try {
    SetUp(setup, saved);
  } catch (...) {
    Restore();
    throw;
  }
}

void TerminalConsole::SetUp(const TerminalSetup& setup, const termios& saved) {
  using Step = TerminalSetup::Step;
  State& s = *state_;
  g_consoleLive = true;
  s.Undo.emplace_back([] { g_consoleLive = false; });

  s.Setup = SetupBytes(s.Caps, s.Options);
  // Cut restore bytes would leave the terminal half put back.
  TerminalSignals::SetTerminal(s.InFd, s.OutFd, saved);
  if (!TerminalSignals::SetRestoreBytes(RestoreBytes(s.Caps, s.Options)))
    RunTimeError(IoError::DeviceWriteFault, kSetupPlace);

  s.OpenWakePipe(Fails(setup, Step::WakePipe));
  TerminalSignals::ClearNotes();
  TerminalSignals::Install();
  s.Undo.emplace_back([] { TerminalSignals::Uninstall(); });
  s.TakeModes(saved, Fails(setup, Step::Modes));
  // The frames' own descriptor first, so that not even the set-up bytes
  // wait for a terminal that takes nothing.
  s.OpenFrameFd();
  s.TakeScreen(Fails(setup, Step::Screen));
  s.Keys.DetectLinuxConsole();
  s.AwaitFirstAnswers(kFirstAnswerWaitMs);
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Restore() {
  if (!state_) return;
  State& s = *state_;
  if (!s.Undo.empty() && !s.Ending) {
    s.Ending = true;
    // The last frame is still due when the program ends without waiting
    // again. Leaving the alternate screen would discard it; on a terminal
    // without one it is what stays on the screen.
    try {
      if (!s.Caps.Has(Cap::smcup)) s.Flush(true);
      s.WritePendingWithin(kLastFrameWaitMs);
    } catch (const ProgramStop&) {
      // The terminal is going; what it still shows no longer matters.
    }
    s.AwaitAnswers();
  }
  std::vector<std::function<void()>>& undo = state_->Undo;
  while (!undo.empty()) {
    const std::function<void()> step = std::move(undo.back());
    undo.pop_back();
    step();
  }
}

void TerminalConsole::Show(const ConsoleRecord& console) {
  State& s = *state_;
  std::copy(std::begin(console.Cells), std::end(console.Cells), s.Wanted.begin());
  s.Cursor = CursorViewOf(console);
  // Drawn before the next wait, so that keys already typed are handled
  // first and their frames merge into one.
  s.Pacer.Due();
  s.ServiceSignals();
  if (s.Pacer.Overdue()) s.Flush();
}

KeyEvent TerminalConsole::ReadKey() { return state_->WaitForKey(); }

bool TerminalConsole::KeyWaiting() {
  State& s = *state_;
  s.ServiceSignals();
  s.TakeInput(true);
  return s.Keys.Ready();
}

WaitEnd TerminalConsole::Pause(int ms) { return state_->WaitFor(ms); }

WaitEnd TerminalConsole::WaitWritable(int fd) { return state_->WaitWritable(fd); }

// Goes with the next frame; a terminal that takes nothing does not gather
// one for every key of a flood.
void TerminalConsole::Bell() {
  State& s = *state_;
  if (s.PendingOut.size() < kPendingOutBound) s.PendingOut += ExpandCap(s.Caps.Get(Cap::bel));
}

bool WriteWithin(int fd, std::string_view text, int waitMs, bool whileTaking) {
  using TerminalSignals::Bound;
  return TerminalSignals::WriteWithin(fd, text, waitMs, whileTaking ? Bound::Quiet : Bound::InAll);
}
