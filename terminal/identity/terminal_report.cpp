#include "terminal/identity/terminal_report.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "terminal/identity/answer_wait.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/input/input_charset.h"
#include "terminal/input/key_queue.h"
#include "terminal/input/terminal_keys.h"
#include "terminal/loop_base.h"
#include "terminal/output_queue.h"
#include "terminal/signals.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_modes.h"

namespace {

// Long enough for a terminal at the far end of ssh or mosh; every terminal
// that answers at all answers the last query, which ends the wait. The
// queries' bytes and the answers share it.
constexpr int kReportAnswerWaitMs = 1000;

// Sends the queries and reads the answers into identity; false when Ctrl-C,
// SIGINT or a hangup cut it short. fd does not block: a terminal that takes
// nothing (another process floods it) costs the bound, never more.
bool Ask(int fd, const TerminalCaps& caps, TerminalIdentity& identity) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kReportAnswerWaitMs);
  KeyQueue keys(fd, KeyDecoderFor(caps));
  try {
    OutputQueue out(fd, fd);
    // The probe's glyph on the next line (never the first), erased once it
    // has been measured; the cursor goes back up for the report.
    const std::string probe = IsUtf8Codeset(LocaleCodeset())
                                  ? WidthProbe("\r\n") + "\r" + ExpandCap(caps.Get(Cap::el)) + ExpandCap(caps.Get(Cap::cuu1))
                                  : "";
    out.Send(probe + IdentityQueries());
    out.WritePendingWithin(kReportAnswerWaitMs);
    const AnswerWait wait{.WaitMs = MsUntil(deadline), .SignalEnds = false, .BreakEnds = true};
    const auto absorb = [&identity](const TerminalReply& reply) { identity.Absorb(reply); };
    if (AwaitAnswers(keys, identity, wait, absorb) == AnswersEnd::Break) return false;
    // A Ctrl-C typed while the queries could not go out is still a Ctrl-C.
    keys.Take(false);
    return !keys.BreakQueued();
  } catch (const ProgramStop&) {
    // Ctrl-C or the keyboard gone while the queries were still going out.
    return false;
  }
}

}  // namespace

int RunTerminalReport(std::FILE* out) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios saved{};
  if (fd < 0 || tcgetattr(fd, &saved) != 0) {
    std::fprintf(stderr, "joinkit: --terminal-report needs a terminal to ask: %s\n", std::strerror(errno));
    if (fd >= 0) close(fd);
    return 1;
  }
  const TerminalCaps caps = LoadUsableTerminalCaps(fd).value_or(TerminalCaps{});
  TerminalIdentity identity;
  bool finished = true;
  // A signal that ends the process puts the modes back first, as in a run.
  TerminalSignals::SetTerminal(fd, fd, saved);
  TerminalSignals::ClearNotes();
  TerminalSignals::Install();
  // The answers are neither echoed nor held for a line; Ctrl-C comes as a
  // byte, so the modes are put back whatever ends the wait.
  if (SetModesAtOnce(fd, RawModes(saved), [] {})) {
    TerminalSignals::OweModes(true);
    finished = Ask(fd, caps, identity);
    // What came after the wait, or was typed during it, is not the shell's.
    tcflush(fd, TCIFLUSH);
    TerminalSignals::PutModesBack();
    TerminalSignals::OweModes(false);
  }
  TerminalSignals::Uninstall();
  close(fd);
  if (!finished) return BreakStatus;
  std::fputs(TerminalReport(caps, identity, EnvironmentHere()).c_str(), out);
  return 0;
}
