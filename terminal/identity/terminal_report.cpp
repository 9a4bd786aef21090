#include "terminal/identity/terminal_report.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "terminal/identity/answer_wait.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/input/input_charset.h"
#include "terminal/input/key_queue.h"
#include "terminal/input/terminal_keys.h"
#include "terminal/loop_base.h"
#include "terminal/output/cursor_look.h"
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
    // The mouse's mode too, so that a report tells whether --mouse works.
    if (!probe.empty()) keys.ExpectPosition();
    out.Send(probe + IdentityQueries(true));
    TerminalSignals::OweAnswers(true);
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

std::string Numbers(const std::vector<int>& params) {
  std::string out;
  for (size_t i = 0; i < params.size(); ++i) out.append(i > 0 ? ";" : "").append(std::to_string(params[i]));
  return out;
}

// Bytes as a user can copy them: ESC as \e, other controls as ^X.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    if (c == '\x1b') out += "\\e";
    else if (static_cast<unsigned char>(c) < 0x20) out += std::string("^") + static_cast<char>(c + 64);
    else out += c;
  }
  return out;
}

std::string SyncAnswer(int state) {
  switch (state) {
    case -1: return "no answer";
    case 0: return "0, not recognised";
    case 1: return "1, set";
    case 2: return "2, reset";
    case 3: return "3, permanently set";
    case 4: return "4, permanently reset";
    default: return std::to_string(state);
  }
}


// Each line of the report: what, lined up, and its value.
class ReportLines {
 public:
  void Heading(const std::string& text) { out_ += text + "\n"; }
  void Line(const char* what, const std::string& value) {
    out_ += std::string("  ") + what + std::string(std::max<size_t>(1, 34 - std::string(what).size()), ' ') + value + "\n";
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

void AnswersAndSurroundings(ReportLines& r, const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env) {
  r.Heading("Answers to the start-up queries:");
  r.Line("XTVERSION (CSI > q):", identity.Version.empty() ? "no answer" : identity.Version);
  r.Line("secondary attributes (CSI > c):", identity.Secondary.empty() ? "no answer" : std::string(">").append(Numbers(identity.Secondary)).append("c"));
  r.Line("mode 2026 (CSI ? 2026 $ p):", SyncAnswer(identity.SyncState));
  r.Line("mode 1006 (CSI ? 1006 $ p):", SyncAnswer(identity.MouseState));
  r.Line("cursor style (DCS $ q SP q ST):", !identity.CursorStyleAnswered ? "no answer"
                                             : identity.CursorStyle < 0 ? "not known to it"
                                                                        : std::to_string(identity.CursorStyle) + " (CSI " + std::to_string(identity.CursorStyle) + " SP q)");
  r.Line("primary attributes (CSI c):", identity.PrimarySeen ? std::string("?").append(Numbers(identity.Primary)).append("c") : "no answer");
  r.Line("box glyph width (CSI 6 n):", !env.Utf8                      ? "not asked (not UTF-8)"
                                       : identity.BoxGlyphCells == 0 ? "no answer"
                                       : identity.BoxGlyphCells == 1 ? "1 cell"
                                                                     : std::to_string(identity.BoxGlyphCells) + " cells");
  r.Heading("Environment:");
  r.Line("TERM:", (env.Term.empty() ? "(not set)" : env.Term) + (caps.Name.empty() || caps.Name == env.Term ? "" : ", terminfo entry " + caps.Name));
  if (env.Tmux) r.Line("TMUX:", "set");
  if (env.Screen) r.Line("STY:", "set");
  if (!env.TermProgram.empty()) r.Line("TERM_PROGRAM:", env.TermProgram);
  r.Line("character set:", env.Utf8 ? "UTF-8" : "not UTF-8 (7-bit stand-ins)");
}

std::string RepeatLine(const WriterOptions& options, const TerminalRow& row) {
  using Repeats = WriterOptions::Repeats;
  if (options.Repeat != Repeats::None)
    return std::string(options.Repeat == Repeats::Any ? "any glyph" : "ASCII glyphs only") +
           (options.RepeatWraps ? ", wrapping into the next row" : ", never past the last column");
  return row.Repeat != Repeats::None ? "not sent (terminfo has no rep)" : "not sent";
}

// terminfo: the capabilities as terminfo has them; patched: as the program
// sends to this terminal.
std::string ExitShapeLine(const TerminalCaps& terminfo, const TerminalCaps& patched, const TerminalIdentity& identity,
                          const Environment& env, const TerminalRow& row) {
  const CursorLook look = CursorLookFor(patched, OwnShapeOf(identity, env));
  if (look.ShapeCap.empty()) return "left alone";
  if (identity.CursorStyle >= 0) return "the one reported, " + Visible(look.ShapeReset);
  if (row.ZeroIsOwn) return "the profile's own, " + Visible(look.ShapeReset);
  if (row.SeStandIn >= 0 && !(terminfo.Has(Cap::Ss) && terminfo.Has(Cap::Se)))
    return "the default profile's, " + Visible(look.ShapeReset);
  if (terminfo.Has(Cap::Se) && look.ShapeReset == ExpandCap(terminfo.Get(Cap::Se)))
    return "terminfo's Se, " + Visible(look.ShapeReset);
  return Visible(look.ShapeReset);
}

void WhatIsSent(ReportLines& r, const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env,
                const TerminalRow& row) {
  const TerminalCaps patched = PatchedCaps(caps, ProvenFeaturesOf(caps, identity, env));
  const WriterOptions options = ChooseWriterOptions(patched, identity, env);
  r.Heading("What is sent to it:");
  r.Line("REP (repeat a glyph):", RepeatLine(options, row));
  r.Line("cursor shapes:", caps.Has(Cap::Ss)        ? "through terminfo's Ss"
                           : patched.Has(Cap::Ss) ? "through DECSCUSR (CSI Ps SP q)"
                                                  : "not sent");
  r.Line("erase in the pen's background:", patched.BackColorErase ? "yes" : "no");
  r.Line("synchronized output:", patched.Has(Cap::Sync) ? "yes" : "no");
  if (options.WideBoxGlyphs) r.Line("frame, shade and block glyphs:", "one-cell ASCII stand-ins (the terminal draws them wide)");
  r.Line("the mouse, with --mouse:", ReportsSgrMouse(identity, env) ? "SGR reports (modes 1000 and 1006)" : "not asked for");
  r.Line("cursor shape at exit:", ExitShapeLine(caps, patched, identity, env, row));
}

}  // namespace

std::string TerminalReport(const TerminalCaps& caps, const TerminalIdentity& identity, const Environment& env) {
  const TerminalRow row = RowOf(identity, env);
  ReportLines r;
  AnswersAndSurroundings(r, caps, identity, env);
  r.Heading("Terminal: " + row.Name + (row.Known ? "" : " (not in the table)"));
  WhatIsSent(r, caps, identity, env, row);
  std::string out = r.Take();
  if (!row.Known)
    out += "This terminal is not known to joinkit: please send this report with the terminal's\n"
           "name and version (see REPORTING BUGS in joinkit(1)).\n";
  return out;
}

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
    TerminalSignals::OweAnswers(false);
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
