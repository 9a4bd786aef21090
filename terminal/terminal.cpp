// The terminal backend: raw mode and the alternate screen on the tty, keys
// read with poll() and decoded from terminfo's strings, frames written by the
// ScreenWriter. What signals do is in signals.cpp; the set-up here registers
// the undo of each step as it succeeds, and Restore() runs them in reverse.
#include "terminal/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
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
#include "terminal/terminal_output.h"

namespace {

constexpr ErrorPlace kSetupPlace{0x0003, 0x0011};
constexpr ErrorPlace kModePlace{0x0003, 0x0012};
constexpr ErrorPlace kWritePlace{0x0003, 0x0024};
constexpr ErrorPlace kReadPlace{0x0003, 0x0035};

constexpr uint8_t kCtrlZ = 26;

using Clock = std::chrono::steady_clock;
using TerminalSignals::Note;

// The signal handlers and their notes are process-wide: one live console.
bool g_consoleLive = false;

termios RawModes(termios t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // ISIG off: Ctrl-C and Ctrl-Z arrive as bytes and are handled as keys.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

int MsSince(Clock::time_point t) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Until the terminal has answered the start-up queries, the conservative set.
WriterOptions OptionsForHere(const TerminalCaps& caps) {
  return ChooseWriterOptions(caps, TerminalIdentity{}, EnvironmentHere());
}

}  // namespace

struct TerminalConsole::State {
  int InFd;
  int OutFd;
  int WakeRead = -1;
  // The undo of each set-up step that succeeded, run in reverse by Restore.
  std::vector<std::function<void()>> Undo;
  TerminalCaps Caps;
  WriterOptions Options;
  ScreenWriter Writer;
  KeyDecoder Decoder;
  termios Raw{};
  std::string Setup;
  std::deque<KeyEvent> Keys;
  Clock::time_point LastInput = Clock::now();
  std::array<ScreenCell, ScreenCellCount> Wanted{};
  CursorView Cursor;
  std::string PendingOut;
  int Columns = ScreenColumns;
  int Rows = ScreenRows;
  bool LinuxConsole = false;
  bool NoticeShown = false;  // for the size in Columns and Rows

  State(int inFd, int outFd, TerminalCaps caps, int columns)
      : InFd(inFd),
        OutFd(outFd),
        Caps(std::move(caps)),
        Options(OptionsForHere(Caps)),
        Writer(Caps, columns, Options),
        Decoder(BuildKeyTable(Caps), Caps.Has(Cap::PS) ? Caps.Get(Cap::PS) : "\x1b[200~",
                Caps.Has(Cap::PE) ? Caps.Get(Cap::PE) : "\x1b[201~") {}

  bool Fits() const { return Columns >= ScreenColumns && Rows >= ScreenRows; }

  void Send(std::string bytes) {
    PendingOut += bytes;
    const char* p = PendingOut.data();
    size_t n = PendingOut.size();
    while (n > 0) {
      const ssize_t written = write(OutFd, p, n);
      if (written < 0 && errno == EINTR) {
        // Only SIGINT and SIGHUP interrupt a write that blocks (the others
        // restart it): the terminal takes nothing, and may never again.
        StopIfInterrupted(kWritePlace);
        continue;
      }
      if (written < 0 && errno == EAGAIN) {
        pollfd out{OutFd, POLLOUT, 0};
        poll(&out, 1, -1);
        StopIfInterrupted(kWritePlace);
        continue;
      }
      if (written <= 0) {
        PendingOut.clear();
        if (HungUp()) StopHungUp(kWritePlace);
        RunTimeError(IoError::DeviceWriteFault, kWritePlace);
      }
      p += written;
      n -= static_cast<size_t>(written);
      // A write cut short by SIGINT or SIGHUP returns what it wrote; the
      // rest would block again.
      if (n > 0) StopIfInterrupted(kWritePlace);
    }
    PendingOut.clear();
  }

  void ReadSize() {
    winsize size{};
    if (ioctl(OutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      Columns = size.ws_col;
      Rows = size.ws_row;
    }
    Writer.SetTerminalColumns(Columns);
  }

  std::string Notice() const {
    std::string text = "Joinkit needs an 80x25 terminal; this one is " + std::to_string(Columns) + "x" +
                       std::to_string(Rows) + ".";
    if (static_cast<int>(text.size()) > Columns) text.resize(static_cast<size_t>(Columns));
    return ExpandCap(Caps.Get(Cap::sgr0)) + ExpandCap(Caps.Get(Cap::clear)) + ExpandCap(Caps.Get(Cap::civis)) + text;
  }

  void Draw() {
    if (Fits()) {
      NoticeShown = false;
      Send(Writer.Frame(Wanted.data(), Cursor));
      return;
    }
    if (NoticeShown) return;
    Writer.Invalidate();
    Send(Notice());
    NoticeShown = true;
  }

  // The terminal may show anything now (resized, or back from a stop).
  void Redraw() {
    ReadSize();
    Writer.Invalidate();
    NoticeShown = false;
    Draw();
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
    if (TerminalSignals::Take(Note::Resize)) Redraw();
  }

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
    if (LinuxConsole && key.What == KeyEvent::Kind::Extended) {
      char shift = 6;  // TIOCLINUX subcode: read the shift state
      if (ioctl(InFd, TIOCLINUX, &shift) == 0) key = ApplyLinuxShiftState(key, shift);
    }
    if (!Keys.empty() && Keys.front().What == KeyEvent::Kind::Break) return;
    Keys.push_back(key);
  }

  // Decodes what has arrived; the answer is how long to wait before an
  // incomplete sequence is taken as it is, or -1.
  int Decode() {
    for (;;) {
      const DecodeStep step = Decoder.Next(MsSince(LastInput));
      switch (step.What) {
        case DecodeStep::Kind::Key:
          QueueKey(step.Key);
          continue;
        case DecodeStep::Kind::Reply: continue;
        case DecodeStep::Kind::Wait:
          return step.WaitMs;
        case DecodeStep::Kind::Idle:
          return -1;
      }
    }
  }

  void ReadInput() {
    char buffer[4096];
    const ssize_t n = read(InFd, buffer, sizeof buffer);
    if (n > 0) {
      Decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      LastInput = Clock::now();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of file, EIO after a hangup: the keyboard is gone for good.
    StopHungUp(kReadPlace);
  }

  // One wait of at most timeoutMs (-1: until something happens) for input or
  // a signal, then everything that arrived is handled.
  void Pump(int timeoutMs) {
    ServiceSignals();
    const int decodeWait = Decode();
    int wait = timeoutMs;
    if (decodeWait >= 0) wait = wait < 0 ? decodeWait : std::min(wait, decodeWait);
    pollfd fds[2] = {{InFd, POLLIN, 0}, {WakeRead, POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) RunTimeError(IoError::DeviceReadFault, kReadPlace);
    if (ready > 0 && fds[1].revents) {
      char drain[64];
      while (read(WakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) ReadInput();
    ServiceSignals();
    Decode();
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

  char shift = 6;
  s.LinuxConsole = ioctl(s.InFd, TIOCLINUX, &shift) == 0;
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Restore() {
  if (!state_) return;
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
  s.ServiceSignals();
  s.Draw();
}

KeyEvent TerminalConsole::ReadKey() {
  State& s = *state_;
  for (;;) {
    if (!s.Keys.empty() && (s.Fits() || s.Keys.front().What == KeyEvent::Kind::Break)) {
      const KeyEvent key = s.Keys.front();
      s.Keys.pop_front();
      return key;
    }
    s.Pump(-1);
  }
}

bool TerminalConsole::KeyWaiting() {
  State& s = *state_;
  s.Pump(0);
  s.PassBreakOn();
  return s.Fits() && !s.Keys.empty();
}

void TerminalConsole::Pause(int ms) {
  State& s = *state_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    s.Pump(static_cast<int>(left));
  }
  s.PassBreakOn();
}

void TerminalConsole::Bell() { state_->PendingOut += ExpandCap(state_->Caps.Get(Cap::bel)); }
