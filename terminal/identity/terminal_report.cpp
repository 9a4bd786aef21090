#include "terminal/identity/terminal_report.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "terminal/loop_base.h"
#include "terminal/signals.h"
#include "terminal/terminal_caps.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/input/terminal_keys.h"

namespace {

// Long enough for a terminal at the far end of ssh or mosh; every terminal
// that answers at all answers the last query, which ends the wait.
constexpr int kReportAnswerWaitMs = 1000;
constexpr int kBreakStatus = 255;

bool WriteAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + sent, bytes.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

using TerminalSignals::Note;

// Reads the answers until the last one or the time is up; false when Ctrl-C
// was typed or SIGINT or SIGHUP came meanwhile.
bool Gather(int fd, KeyDecoder& decoder, TerminalIdentity& identity) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kReportAnswerWaitMs);
  while (!identity.Complete()) {
    if (TerminalSignals::Seen(Note::Interrupt) || TerminalSignals::Seen(Note::HangUp)) return false;
    const int left = MsUntil(deadline);
    if (left <= 0) return true;
    pollfd in{fd, POLLIN, 0};
    const int ready = poll(&in, 1, left);
    if (ready < 0 && errno != EINTR) return true;
    if (ready <= 0) continue;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    decoder.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    for (DecodeStep step = decoder.Next(0, false); step.What == DecodeStep::Kind::Key ||
                                                   step.What == DecodeStep::Kind::Reply;
         step = decoder.Next(0, false)) {
      if (step.What == DecodeStep::Kind::Reply) identity.Absorb(step.Reply);
      if (step.What == DecodeStep::Kind::Key && step.Key.What == KeyEvent::Kind::Break) return false;
    }
  }
  return true;
}

}  // namespace

int RunTerminalReport(std::FILE* out) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    std::fprintf(stderr, "joinkit: --terminal-report needs a terminal to ask: %s\n", std::strerror(errno));
    if (fd >= 0) close(fd);
    return 1;
  }
  std::optional<TerminalCaps> caps = LoadTerminalCaps(nullptr, fd);
  if (!caps || !caps->Has(Cap::cup)) caps = LoadTerminalCaps("vt100", fd);
  // The answers are neither echoed nor held for a line; Ctrl-C comes as a
  // byte, so the modes are put back whatever ends the wait.
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  quiet.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  quiet.c_cc[VMIN] = 1;
  quiet.c_cc[VTIME] = 0;
  TerminalIdentity identity;
  bool finished = true;
  // A signal that ends the process puts the modes back first, as in a run.
  TerminalSignals::SetTerminal(fd, fd, saved);
  TerminalSignals::ClearNotes();
  TerminalSignals::Install();
  if (tcsetattr(fd, TCSADRAIN, &quiet) == 0) {
    TerminalSignals::OweModes(true);
    KeyDecoder decoder = KeyDecoderFor(caps.value_or(TerminalCaps{}));
    if (WriteAll(fd, IdentityQueries())) finished = Gather(fd, decoder, identity);
    // What came after the wait, or was typed during it, is not the shell's.
    tcflush(fd, TCIFLUSH);
    TerminalSignals::PutModesBack();
    TerminalSignals::OweModes(false);
  }
  TerminalSignals::Uninstall();
  close(fd);
  if (!finished) return kBreakStatus;
  std::fputs(TerminalReport(caps.value_or(TerminalCaps{}), identity, EnvironmentHere()).c_str(), out);
  return 0;
}
