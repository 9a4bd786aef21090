// The terminal backend: raw mode and the alternate screen on the tty, keys
// read with poll() and decoded from terminfo's strings, frames written by the
// ScreenWriter, and signals that put the terminal back before the process
// stops, ends or crashes.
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
#include <string>

#include "console/run_error.h"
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

// What the signal handlers need. Only async-signal-safe calls touch it
// there: write, tcsetattr, sigaction, sigprocmask, raise.
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_resumed = 0;
volatile sig_atomic_t g_hungUp = 0;
int g_inFd = STDIN_FILENO;
int g_outFd = STDOUT_FILENO;
int g_wakeRead = -1;
int g_wakeWrite = -1;
termios g_saved{};
std::array<char, 512> g_restoreBytes{};
size_t g_restoreLength = 0;

constexpr int kEndSignals[] = {SIGTERM, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kOtherSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGHUP};
struct sigaction g_previous[NSIG];

void WriteAllRaw(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t written = write(fd, p, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    p += written;
    n -= static_cast<size_t>(written);
  }
}

// Ends the poll() of the main loop; a full pipe already does that.
void Wake() {
  if (g_wakeWrite < 0) return;
  const char byte = 0;
  const ssize_t ignored = write(g_wakeWrite, &byte, 1);
  (void)ignored;
}

void PutTerminalBack() {
  WriteAllRaw(g_outFd, g_restoreBytes.data(), g_restoreLength);
  tcsetattr(g_inFd, TCSADRAIN, &g_saved);
}

void OnInterrupt(int) {
  g_interrupted = 1;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

// A hangup is the keyboard going away, as when an SSH connection drops: the
// program stops with the device read fault like any other end of input.
void OnHangup(int) {
  g_hungUp = 1;
  Wake();
}

void OnContinue(int) {
  g_resumed = 1;
  Wake();
}

void Install(int sig, void (*handler)(int), int flags);

// Ctrl-Z and SIGTSTP: the shell gets its terminal back while the program is
// stopped. The main loop takes it over again when g_resumed is seen; that is
// also set when the stop was refused (an orphaned process group).
void OnSuspend(int) {
  const int savedErrno = errno;
  if (g_active) PutTerminalBack();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  Install(SIGTSTP, OnSuspend, SA_RESTART);
  g_resumed = 1;
  Wake();
  errno = savedErrno;
}

// Ending and crashing signals restore the terminal, then take their default
// course, so a core dump or the parent still sees what happened.
void OnEnd(int sig) {
  if (g_active) {
    g_active = 0;
    PutTerminalBack();
  }
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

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

  State(TerminalCaps caps, int columns)
      : Caps(std::move(caps)),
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
      const ssize_t written = write(g_outFd, p, n);
      if (written < 0 && errno == EINTR) continue;
      if (written < 0 && errno == EAGAIN) {
        pollfd out{g_outFd, POLLOUT, 0};
        poll(&out, 1, -1);
        continue;
      }
      if (written <= 0) {
        PendingOut.clear();
        RunTimeError(IoError::DeviceWriteFault, kWritePlace);
      }
      p += written;
      n -= static_cast<size_t>(written);
    }
    PendingOut.clear();
  }

  void ReadSize() {
    winsize size{};
    if (ioctl(g_outFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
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

  void ServiceSignals() {
    if (g_hungUp) {
      g_hungUp = 0;
      RunTimeError(IoError::DeviceReadFault, kReadPlace);
    }
    if (g_interrupted) {
      g_interrupted = 0;
      QueueKey({KeyEvent::Kind::Break, 0});
    }
    if (g_resumed) {
      g_resumed = 0;
      tcsetattr(g_inFd, TCSADRAIN, &Raw);
      Send(Setup);
      Redraw();
    }
    if (g_resized) {
      g_resized = 0;
      Redraw();
    }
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
      if (ioctl(g_inFd, TIOCLINUX, &shift) == 0) key = ApplyLinuxShiftState(key, shift);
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
        case DecodeStep::Kind::Wait:
          return step.WaitMs;
        case DecodeStep::Kind::Idle:
          return -1;
      }
    }
  }

  void ReadInput() {
    char buffer[4096];
    const ssize_t n = read(g_inFd, buffer, sizeof buffer);
    if (n > 0) {
      Decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      LastInput = Clock::now();
      return;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    // End of file, EIO after a hangup: the keyboard is gone for good.
    RunTimeError(IoError::DeviceReadFault, kReadPlace);
  }

  // One wait of at most timeoutMs (-1: until something happens) for input or
  // a signal, then everything that arrived is handled.
  void Pump(int timeoutMs) {
    ServiceSignals();
    const int decodeWait = Decode();
    int wait = timeoutMs;
    if (decodeWait >= 0) wait = wait < 0 ? decodeWait : std::min(wait, decodeWait);
    pollfd fds[2] = {{g_inFd, POLLIN, 0}, {g_wakeRead, POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0 && errno != EINTR) RunTimeError(IoError::DeviceReadFault, kReadPlace);
    if (ready > 0 && fds[1].revents) {
      char drain[64];
      while (read(g_wakeRead, drain, sizeof drain) > 0) {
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

TerminalConsole::TerminalConsole() {
  std::optional<TerminalCaps> caps = LoadTerminalCaps(nullptr, STDOUT_FILENO);
  // An unknown TERM still gets a usable screen from the plainest entry.
  if (!caps || !caps->Has(Cap::cup)) caps = LoadTerminalCaps("vt100", STDOUT_FILENO);
  if (!caps || !caps->Has(Cap::cup)) RunTimeError(IoError::DeviceWriteFault, kSetupPlace);
  if (tcgetattr(STDIN_FILENO, &g_saved) != 0) RunTimeError(IoError::DeviceReadFault, kModePlace);

  winsize size{};
  const bool sized = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0;
  state_ = std::make_unique<State>(std::move(*caps), sized ? size.ws_col : ScreenColumns);
  State& s = *state_;
  const TerminalCaps& c = s.Caps;

  int wake[2];
  if (pipe(wake) != 0) RunTimeError(IoError::DeviceReadFault, kModePlace);
  for (int fd : wake) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  g_wakeRead = wake[0];
  g_wakeWrite = wake[1];

  s.Setup = SetupBytes(c, s.Options);
  const std::string restore = RestoreBytes(c, s.Options);
  g_restoreLength = std::min(restore.size(), g_restoreBytes.size());
  std::memcpy(g_restoreBytes.data(), restore.data(), g_restoreLength);

  s.Raw = RawModes(g_saved);
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &s.Raw) != 0) RunTimeError(IoError::DeviceReadFault, kModePlace);
  g_active = 1;
  for (int sig : kEndSignals) sigaction(sig, nullptr, &g_previous[sig]);
  for (int sig : kOtherSignals) sigaction(sig, nullptr, &g_previous[sig]);
  for (int sig : kEndSignals) Install(sig, OnEnd, 0);
  Install(SIGINT, OnInterrupt, SA_RESTART);
  Install(SIGWINCH, OnResize, SA_RESTART);
  Install(SIGTSTP, OnSuspend, SA_RESTART);
  Install(SIGCONT, OnContinue, SA_RESTART);
  Install(SIGHUP, OnHangup, SA_RESTART);

  char shift = 6;
  s.LinuxConsole = ioctl(STDIN_FILENO, TIOCLINUX, &shift) == 0;
  try {
    s.Send(s.Setup);
    s.ReadSize();
  } catch (...) {
    Restore();
    throw;
  }
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Restore() {
  if (!state_ || !g_active) return;
  g_active = 0;
  PutTerminalBack();
  for (int sig : kEndSignals) sigaction(sig, &g_previous[sig], nullptr);
  for (int sig : kOtherSignals) sigaction(sig, &g_previous[sig], nullptr);
  close(g_wakeRead);
  close(g_wakeWrite);
  g_wakeRead = g_wakeWrite = -1;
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
