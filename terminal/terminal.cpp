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
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "terminal/signals.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_identity.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_modes.h"
#include "terminal/frame_writer.h"

namespace {

constexpr ErrorPlace kSetupPlace{0x0003, 0x0011};
constexpr ErrorPlace kModePlace{0x0003, 0x0012};
constexpr ErrorPlace kWritePlace{0x0003, 0x0024};
constexpr ErrorPlace kReadPlace{0x0003, 0x0035};

constexpr uint8_t kCtrlZ = 26;
// A stream of input (a paste, a held key) merges its frames, but still shows
// one at least this often.
constexpr int kFrameBoundMs = 50;
// A frame held back for a terminal that has not taken the last one goes out
// after this long even if the output queue has not emptied.
constexpr int kOutputBoundMs = 1000;
// A resize counts once the size has stayed the same this long: a window
// being dragged sends a storm of them, and the terminal is still settling
// its own screen meanwhile.
constexpr int kResizeQuietMs = 40;
// How much of what the tty holds is read before it is decoded; a read hands
// over at most 4,095 bytes.
constexpr int kReadsPerTake = 16;
// At the end, how long the answers to the start-up queries may still take
// before the shell gets the keyboard back (and would get them as typing).
constexpr int kAnswerWaitMs = 150;

using Clock = std::chrono::steady_clock;
using TerminalSignals::Note;

// The signal handlers and their notes are process-wide: one live console.
bool g_consoleLive = false;

int MsSince(Clock::time_point t) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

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
  KeyDecoder Decoder;
  termios Raw{};
  std::string Setup;
  std::deque<KeyEvent> Keys;
  // When input was last seen to have run dry: the Esc delay counts from
  // there, not from the last read.
  Clock::time_point DryAt = Clock::now();
  std::array<ScreenCell, ScreenCellCount> Wanted{};
  CursorView Cursor;
  std::string PendingOut;
  int Columns = ScreenColumns;
  int Rows = ScreenRows;
  bool LinuxConsole = false;
  bool NoticeShown = false;  // for the size in Columns and Rows
  // A frame shown to the console but not drawn yet, and since when.
  bool FrameDue = false;
  Clock::time_point DueSince;
  // A resize came and the size has not been quiet long enough yet.
  bool ResizeSettling = false;
  Clock::time_point ResizedAt;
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
        Decoder(KeyDecoderFor(Caps)) {
    Decoder.SetEscDelay(EscDelayFromEnvironment(std::getenv("ESCDELAY")));
    Decoder.SetCharset(InputCharsetForLocale());
  }

  bool Fits() const { return Columns >= ScreenColumns && Rows >= ScreenRows; }

  void Send(std::string bytes) {
    PendingOut += bytes;
    size_t sent = 0;
    while (sent < PendingOut.size()) {
      const ssize_t written = write(WriteFd, PendingOut.data() + sent, PendingOut.size() - sent);
      if (written > 0) {
        sent += static_cast<size_t>(written);
        // A blocking write cut short by SIGINT or SIGHUP returns what it
        // wrote; the rest would block again.
        if (sent < PendingOut.size()) StopIfInterrupted(kWritePlace);
        continue;
      }
      if (written < 0 && errno == EINTR) {
        // Only SIGINT and SIGHUP interrupt a write that blocks (the others
        // restart it): the terminal takes nothing, and may never again.
        StopIfInterrupted(kWritePlace);
        continue;
      }
      if (written < 0 && errno == EAGAIN) {
        WaitForRoom();
        continue;
      }
      PendingOut.clear();
      if (HungUp()) StopHungUp(kWritePlace);
      RunTimeError(IoError::DeviceWriteFault, kWritePlace);
    }
    PendingOut.clear();
  }

  // The terminal takes no more for now. The keyboard is read meanwhile:
  // Ctrl-C stops the program even when the terminal never takes the rest.
  void WaitForRoom() {
    pollfd fds[3] = {{WriteFd, POLLOUT, 0}, {InFd, POLLIN, 0}, {WakeRead, POLLIN, 0}};
    const int ready = poll(fds, 3, -1);
    if (ready < 0 && errno != EINTR) RunTimeError(IoError::DeviceWriteFault, kWritePlace);
    StopIfInterrupted(kWritePlace);
    if (ready <= 0) return;
    if (fds[2].revents) DrainWake();
    if (fds[1].revents) TakeInput();
    if (BreakQueued()) {
      PendingOut.clear();
      throw ProgramStop{BreakStatus, {}};
    }
  }

  void ReadSize() {
    winsize size{};
    if (ioctl(OutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      Columns = size.ws_col;
      Rows = size.ws_row;
    }
    Writer.SetTerminalColumns(Columns);
  }

  // Wrapped at word breaks to the terminal's width, and cut at its height.
  std::string Notice() const {
    const std::string text = "Joinkit needs a terminal of at least " + std::to_string(ScreenColumns) + "x" +
                             std::to_string(ScreenRows) + "; this one is " + std::to_string(Columns) + "x" +
                             std::to_string(Rows) + ". Enlarge it, or press Ctrl-C to quit.";
    const auto width = static_cast<size_t>(std::max(Columns, 1));
    std::vector<std::string> lines;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = std::min(text.find(' ', at), text.size());
      std::string word = text.substr(at, end - at);
      at = end + 1;
      if (!line.empty() && line.size() + 1 + word.size() <= width) {
        line += ' ' + word;
        continue;
      }
      if (!line.empty()) lines.push_back(line);
      for (; word.size() > width; word.erase(0, width)) lines.push_back(word.substr(0, width));
      line = word;
    }
    if (!line.empty()) lines.push_back(line);
    if (static_cast<int>(lines.size()) > Rows) lines.resize(static_cast<size_t>(std::max(Rows, 1)));
    std::string out = ExpandCap(Caps.Get(Cap::sgr0)) + ExpandCap(Caps.Get(Cap::clear)) + ExpandCap(Caps.Get(Cap::civis));
    for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\r\n" : "") + lines[i];
    return out;
  }

  void Draw() {
    FrameDue = false;
    // The queries go with the first screen, ahead of it: its clear wipes out
    // whatever a terminal that misreads one shows for it, and nothing waits
    // for the answers. Not at the end, where they would only be waited for.
    const bool asking = !QueriesSent && !Ending;
    std::string out = asking ? IdentityQueries() : "";
    if (Fits()) {
      NoticeShown = false;
      out += Writer.Frame(Wanted.data(), Cursor);
    } else if (!NoticeShown) {
      Writer.Invalidate();
      out += Notice();
      NoticeShown = true;
    }
    Send(std::move(out));
    if (asking) QueriesSent = true;
  }

  // The terminal may show anything now (resized, or back from a stop).
  void Redraw() {
    ReadSize();
    Writer.Invalidate();
    NoticeShown = false;
    Draw();
  }

  int OutputQueued() const {
    int queued = 0;
    return ioctl(WriteFd, TIOCOUTQ, &queued) == 0 ? queued : 0;
  }

  // The terminal is still busy with what it was sent: a serial line's queue
  // has not drained, or a pty holds all it can.
  bool OutputBusy() const {
    if (OutputQueued() > 0) return true;
    pollfd out{WriteFd, POLLOUT, 0};
    return poll(&out, 1, 0) == 1 && !(out.revents & POLLOUT);
  }

  // Before a wait: the frame due goes out, unless the size is still
  // settling or the terminal has not taken the last one. A pause shows its
  // frame whatever is waiting.
  void Flush(bool always = false) {
    if (!FrameDue || ResizeSettling) return;
    if (!always && OutputBusy() && MsSince(DueSince) < kOutputBoundMs) return;
    Draw();
  }

  bool FrameHeld() const { return FrameDue && !ResizeSettling; }

  // How long a key wait may last before a frame held back for a busy
  // terminal is tried again; -1 when none is held back. *room is set when
  // the wait is for the terminal to take more instead (a pty, which
  // reports nothing queued, holds all it can).
  int FrameWait(bool* room) const {
    *room = false;
    if (!FrameHeld()) return -1;
    const int bound = std::max(0, kOutputBoundMs - MsSince(DueSince));
    const int queued = OutputQueued();
    if (queued <= 0) {
      *room = true;
      return bound;
    }
    // About the time the line takes to send what is queued, at 10 bits a
    // byte.
    int baud = 38400;
    switch (cfgetospeed(&Raw)) {
      case B1200: baud = 1200; break;
      case B2400: baud = 2400; break;
      case B4800: baud = 4800; break;
      case B9600: baud = 9600; break;
      case B19200: baud = 19200; break;
      default: break;
    }
    return std::min(bound, std::clamp(queued * 10000 / baud, 1, kFrameBoundMs));
  }

  int ResizeWait() const {
    if (!ResizeSettling) return -1;
    return std::max(0, kResizeQuietMs - MsSince(ResizedAt));
  }

  // The keyboard is gone: SIGHUP came, or the terminal reports the hangup
  // (no SIGHUP comes when it is not the controlling terminal).
  bool HungUp() const {
    if (TerminalSignals::Seen(Note::HangUp)) return true;
    pollfd in{InFd, POLLIN, 0};
    return poll(&in, 1, 0) > 0 && (in.revents & POLLHUP);
  }

  // Noted, so that the shell's SIGHUP on the way out cannot end the program
  // by the signal instead.
  [[noreturn]] void StopHungUp(ErrorPlace place) {
    TerminalSignals::Leave(Note::HangUp);
    RunTimeError(IoError::DeviceReadFault, place);
  }

  // Where the program cannot wait for the main loop: a hangup ends it with
  // the read fault, Ctrl-Break (SIGINT) as a break.
  void StopIfInterrupted(ErrorPlace place) {
    if (TerminalSignals::Seen(Note::HangUp)) RunTimeError(IoError::DeviceReadFault, place);
    if (TerminalSignals::Take(Note::Interrupt)) {
      PendingOut.clear();
      throw ProgramStop{BreakStatus, {}};
    }
  }

  // TCSADRAIN waits for the output to go out, which a stalled terminal may
  // never let happen: SIGINT and SIGHUP end the wait, and the program.
  bool SetModes(const termios& modes) {
    while (tcsetattr(InFd, TCSADRAIN, &modes) != 0) {
      if (errno != EINTR) return false;
      StopIfInterrupted(kModePlace);
    }
    return true;
  }

  void ServiceSignals() {
    // The hangup note stays: once seen, it decides how the program ends.
    if (TerminalSignals::Seen(Note::HangUp)) RunTimeError(IoError::DeviceReadFault, kReadPlace);
    if (TerminalSignals::Take(Note::Interrupt)) QueueKey({KeyEvent::Kind::Break, 0});
    if (TerminalSignals::Take(Note::Resume)) {
      SetModes(Raw);
      Send(Setup);
      Redraw();
    }
    if (TerminalSignals::Take(Note::Resize)) {
      ResizeSettling = true;
      ResizedAt = Clock::now();
    }
    if (ResizeSettling && MsSince(ResizedAt) >= kResizeQuietMs) {
      ResizeSettling = false;
      Redraw();
    }
  }

  bool BreakQueued() const { return !Keys.empty() && Keys.front().What == KeyEvent::Kind::Break; }
  bool KeyReady() const { return !Keys.empty() && (Fits() || BreakQueued()); }

  void QueueKey(KeyEvent key) {
    if (key.What == KeyEvent::Kind::Break) {
      // Everything typed before Ctrl-Break is void; the program stops.
      Keys.clear();
      Keys.push_back(key);
      return;
    }
    if (key.What == KeyEvent::Kind::Ordinary && key.Code == kCtrlZ) {
      raise(SIGTSTP);
      return;
    }
    // Keys typed while the notice shows would act on a screen no one sees.
    if (!Fits()) return;
    if (LinuxConsole && key.What == KeyEvent::Kind::Extended) {
      char shift = 6;  // TIOCLINUX subcode: read the shift state
      if (ioctl(InFd, TIOCLINUX, &shift) == 0) key = ApplyLinuxShiftState(key, shift);
    }
    if (!Keys.empty() && Keys.front().What == KeyEvent::Kind::Break) return;
    Keys.push_back(key);
  }

  // The terminal answered a query; once its answers are in, frames use
  // what they allow.
  void Absorb(const TerminalReply& reply) {
    const bool before = Identity.Complete();
    Identity.Absorb(reply);
    if (before || !Identity.Complete()) return;
    Options = ChooseWriterOptions(Caps, Identity, Surroundings);
    // What was drawn before the answers may be wrong on this terminal.
    if (Writer.SetOptions(Options) && !FrameDue) {
      FrameDue = true;
      DueSince = Clock::now();
    }
    Setup = SetupBytes(Caps, Options);
    TerminalSignals::SetRestoreBytes(RestoreBytes(Caps, Options, OwnShapeOf(Identity, Surroundings)));
  }

  // Decodes what has arrived; the answer is how long to wait before an
  // incomplete sequence is taken as it is, or -1. While more input is
  // waiting nothing is taken as complete by time.
  int Decode(bool inputWaiting) {
    for (;;) {
      const DecodeStep step = Decoder.Next(MsSince(DryAt), inputWaiting);
      switch (step.What) {
        case DecodeStep::Kind::Key:
          QueueKey(step.Key);
          continue;
        case DecodeStep::Kind::Reply:
          Absorb(step.Reply);
          continue;
        case DecodeStep::Kind::Wait:
          return inputWaiting ? 0 : step.WaitMs;
        case DecodeStep::Kind::Idle:
        case DecodeStep::Kind::Consumed:  // never handed out
          return -1;
      }
    }
  }

  bool Readable() const {
    pollfd in{InFd, POLLIN, 0};
    return poll(&in, 1, 0) == 1 && (in.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL));
  }

  void ReadInput() {
    char buffer[4096];
    const ssize_t n = read(InFd, buffer, sizeof buffer);
    if (n > 0) {
      Decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of file, EIO after a hangup: the keyboard is gone for good.
    StopHungUp(kReadPlace);
  }

  // Reads what the tty already holds, without waiting, and decodes it; the
  // answer is as for Decode, 0 while more input is still waiting.
  int TakeInput() {
    bool read = false;
    bool waiting = true;
    for (int i = 0; i < kReadsPerTake; ++i) {
      if (!Readable()) {
        waiting = false;
        break;
      }
      ReadInput();
      read = true;
    }
    if (read && !waiting) DryAt = Clock::now();
    return Decode(waiting);
  }

  void DrainWake() {
    char drain[64];
    while (read(WakeRead, drain, sizeof drain) > 0) {
    }
  }

  // One wait of at most timeoutMs (-1: until something happens) for input,
  // a signal or (with writeFd) room to write, then everything that arrived
  // is handled. A wait for a key ends at once when one is ready. True when
  // writeFd can be written (or its write will fail).
  bool Pump(int timeoutMs, bool forKey = false, int writeFd = -1) {
    ServiceSignals();
    int wait = timeoutMs;
    const auto limit = [&wait](int ms) {
      if (ms >= 0) wait = wait < 0 ? ms : std::min(wait, ms);
    };
    limit(TakeInput());
    if (forKey ? KeyReady() : writeFd >= 0 && BreakQueued()) return false;
    limit(ResizeWait());
    // A key wait with a frame held back also ends when the terminal can
    // take it.
    bool room = false;
    if (forKey) limit(FrameWait(&room));
    if (room) writeFd = WriteFd;
    pollfd fds[3] = {{InFd, POLLIN, 0}, {WakeRead, POLLIN, 0}, {writeFd, POLLOUT, 0}};
    const int ready = poll(fds, writeFd >= 0 ? 3 : 2, wait);
    if (ready < 0 && errno != EINTR) RunTimeError(IoError::DeviceReadFault, kReadPlace);
    if (ready > 0 && fds[1].revents) DrainWake();
    ServiceSignals();
    TakeInput();
    return ready > 0 && writeFd >= 0 && fds[2].revents != 0;
  }

  // At the end: the answers to the start-up queries still on their way are
  // read, so that they do not land in the shell; what is typed meanwhile
  // goes with them.
  void AwaitAnswers() {
    if (!QueriesSent || Identity.Complete() || HungUp()) return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kAnswerWaitMs);
    try {
      while (!Identity.Complete()) {
        TakeInput();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd in{InFd, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
      }
    } catch (const ProgramStop&) {
      // The keyboard went away: nothing more can come.
    }
    Keys.clear();
  }

  // Outside a key read, Ctrl-Break goes to the console, which stops the
  // program at its next read or write.
  void PassBreakOn() {
    if (Keys.empty() || Keys.front().What != KeyEvent::Kind::Break) return;
    Keys.pop_front();
    ConsoleRequestBreak();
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

  int wake[2];
  if (Fails(setup, Step::WakePipe) || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const int err = errno;
    RunTimeError(err == EMFILE || err == ENFILE ? IoError::TooManyOpenFiles : IoError::DeviceReadFault, kModePlace);
  }
  s.WakeRead = wake[0];
  TerminalSignals::SetWakeFd(wake[1]);
  s.Undo.emplace_back([&s, wake] {
    TerminalSignals::SetWakeFd(-1);
    close(wake[1]);
    close(wake[0]);
    s.WakeRead = -1;
  });

  TerminalSignals::ClearNotes();
  TerminalSignals::Install();
  s.Undo.emplace_back([] { TerminalSignals::Uninstall(); });

  s.Raw = RawModes(saved);
  if (Fails(setup, Step::Modes) || !s.SetModes(s.Raw)) RunTimeError(IoError::DeviceReadFault, kModePlace);
  TerminalSignals::OweModes(true);
  s.Undo.emplace_back([] {
    TerminalSignals::PutModesBack();
    TerminalSignals::OweModes(false);
  });

  // Owed from the first byte on: a set-up cut short is undone whole.
  TerminalSignals::OweScreen(true);
  s.Undo.emplace_back([] {
    TerminalSignals::PutScreenBack();
    TerminalSignals::OweScreen(false);
  });
  if (Fails(setup, Step::Screen)) RunTimeError(IoError::DeviceWriteFault, kWritePlace);
  s.Send(s.Setup);
  s.ReadSize();

  // The terminal once more, for frames only; this process's copy of it,
  // shared with the shell, stays as it was.
  const char* name = ttyname(s.OutFd);
  const int writeFd = name ? open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  if (writeFd >= 0) {
    s.WriteFd = writeFd;
    s.Undo.emplace_back([&s, writeFd] {
      close(writeFd);
      s.WriteFd = s.OutFd;
    });
  }

  char shift = 6;
  s.LinuxConsole = ioctl(s.InFd, TIOCLINUX, &shift) == 0;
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
  s.Cursor.Column = console.Window.Left + console.CursorX - 1;
  s.Cursor.Row = console.Window.Top + console.CursorY - 1;
  s.Cursor.Hidden = CursorTypeHidden(console.Cursor);
  s.Cursor.Insert = CursorTypeInsert(console.Cursor);
  // A scrolled-off cursor (the bottom-right cell written) stays on screen.
  s.Cursor.Column = std::clamp(s.Cursor.Column, 1, ScreenColumns);
  s.Cursor.Row = std::clamp(s.Cursor.Row, 1, ScreenRows);
  // Drawn before the next wait, so that keys already typed are handled
  // first and their frames merge into one.
  if (!s.FrameDue) {
    s.FrameDue = true;
    s.DueSince = Clock::now();
  }
  s.ServiceSignals();
  if (MsSince(s.DueSince) >= kFrameBoundMs) s.Flush();
}

KeyEvent TerminalConsole::ReadKey() {
  State& s = *state_;
  for (;;) {
    s.ServiceSignals();
    s.TakeInput();
    if (s.KeyReady()) {
      const KeyEvent key = s.Keys.front();
      s.Keys.pop_front();
      return key;
    }
    s.Flush();
    s.Pump(-1, true);
  }
}

bool TerminalConsole::KeyWaiting() {
  State& s = *state_;
  s.ServiceSignals();
  s.TakeInput();
  s.PassBreakOn();
  return s.KeyReady();
}

void TerminalConsole::Pause(int ms) {
  State& s = *state_;
  s.Flush(true);
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    s.Pump(static_cast<int>(left));
  }
  s.PassBreakOn();
}

void TerminalConsole::WaitWritable(int fd) {
  State& s = *state_;
  s.Flush(true);
  while (!s.Pump(-1, false, fd) && !s.BreakQueued()) {
  }
  s.PassBreakOn();
}

void TerminalConsole::Bell() { state_->PendingOut += ExpandCap(state_->Caps.Get(Cap::bel)); }
