// The built program in a pseudo-terminal, fed the way fast input really
// comes: keys that arrive together are handled before anything is drawn,
// bursts larger than one read of the tty decode to exactly the keys sent
// (also with the CPU busy), pauses still show each step, a storm of
// resizes costs one redraw, and the terminal's answers to the start-up
// queries choose the frames without ever being keys.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/observed_terminals.h"
#include "support/pty_program.h"
#include "support/terminal_emulator.h"

namespace {

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kShiftDown = "\x1b[1;2B";
constexpr std::string_view kShiftLeft = "\x1b[1;2D";
constexpr std::string_view kShiftRight = "\x1b[1;2C";
// xterm-256color's clear: each redraw after a resize begins with it.
constexpr std::string_view kClear = "\x1b[H\x1b[2J";

// The Personal form: seven rows from Full Name on screen row 11, the bar
// wrapping from the last to the first.
constexpr int kFormFirstRow = 11;
constexpr int kFormRows = 7;

std::string Repeat(std::string_view bytes, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bytes;
  return out;
}

size_t Count(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The form row under the bar (white on blue), 0-based; -1 for none.
int BarRow(const PtyProgram& s) {
  const TerminalEmulator screen = s.Screen();
  for (int i = 0; i < kFormRows; ++i)
    if (screen.Cells[kFormFirstRow + i - 1][3].Ink.Bg == 4) return i;
  return -1;
}

// From the editor of the first field to the end: the field left, Esc out of
// both forms and the mailer list, No four times, a key on the closing page.
const std::vector<std::string_view> kToTheEnd = {"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"};

// On the Personal form with the bar on its first row.
void OpenPersonalForm(PtyProgram& s) {
  ASSERT_TRUE(s.Start());
  s.Settle();
  s.Type("Enter");
  ASSERT_EQ(BarRow(s), 0);
}

// The same final screen from the same start is the same bytes when each is
// one frame; a frame per key would send every screen in between.
TEST(TerminalFrames, KeysArrivingInOneReadMakeOneFrame) {
  std::string frames[2];
  const int downs[2] = {255, 255 % kFormRows};
  for (int i = 0; i < 2; ++i) {
    PtyProgram s;
    OpenPersonalForm(s);
    frames[i] = s.SendAndSettle(Repeat(kDown, downs[i]));
    EXPECT_EQ(BarRow(s), 255 % kFormRows) << downs[i] << " Down keys";
  }
  EXPECT_FALSE(frames[1].empty());
  EXPECT_TRUE(frames[0] == frames[1]) << "255 keys sent " << frames[0].size() << " bytes, one frame "
                                  << frames[1].size();
}

// The closing page's dots come one pause apart, each drawn as it comes.
TEST(TerminalFrames, EachPauseShowsItsFrame) {
  PtyProgram s;
  ASSERT_TRUE(s.Start());
  s.Settle();
  s.TypeAll({"Enter", "Esc", "Esc", "Esc", "n", "n", "n"});
  ASSERT_TRUE(s.Pty().Send("n"));
  int slicesWithDots = 0;
  for (int slice = 0; slice < 30; ++slice)
    if (s.Pty().Collect(50).Bytes.find('.') != std::string::npos) ++slicesWithDots;
  // Nine dots 100 ms apart (and the one in "TAVIX.APP"); merged, they would
  // come in one piece.
  EXPECT_GE(slicesWithDots, 6);
}

bool ScreenShows(const TerminalEmulator& screen, std::u32string_view text) {
  for (const auto& row : screen.Cells) {
    std::u32string line;
    for (const auto& cell : row) line += cell.Glyph;
    if (line.find(text) != std::u32string::npos) return true;
  }
  return false;
}

// The program ends without another wait after its last frame (the screen
// cleared to grey): leaving the alternate screen would throw that frame
// away, so only a terminal without one (the Linux console) gets it.
TEST(TerminalFrames, TheLastFrameGoesOnlyWhereNoAlternateScreenDiscardsIt) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    PtyProgram s({.Term = term});
    ASSERT_TRUE(s.Start());
    s.Settle();
    s.TypeAll({"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n"});
    for (int i = 0; i < 50 && !ScreenShows(s.Screen(), U"Thank you for your interest"); ++i) s.Pty().Collect(100);
    ASSERT_TRUE(ScreenShows(s.Screen(), U"Thank you for your interest"));
    ASSERT_TRUE(s.Pty().Send("\r"));
    EXPECT_EQ(s.Pty().Finish(3000), 0);
    // The test terminal has no alternate screen: it shows what was drawn.
    EXPECT_EQ(ScreenShows(s.Screen(), U"Thank you for your interest"), std::string_view(term) != "linux");
  }
}

// 683 keys of six bytes are 4,098 bytes: more than one read of the tty
// hands over, so one key is split between two reads.
TEST(TerminalInput, KeysSplitBetweenReadsAllCount) {
  PtyProgram s;
  OpenPersonalForm(s);
  s.SendAndSettle(Repeat(kShiftDown, 683));
  EXPECT_EQ(BarRow(s), 683 % kFormRows);
}

// Busy processes on the program's only CPU, so that it is often off the
// CPU between a read and the next.
class BusyCpu {
 public:
  explicit BusyCpu(int processes) {
    cpu_set_t mine;
    sched_getaffinity(0, sizeof mine, &saved_);
    CPU_ZERO(&mine);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &mine);
        break;
      }
    // Inherited by the busy processes and the program started meanwhile.
    sched_setaffinity(0, sizeof mine, &mine);
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned spin = 0;
        for (;;) spin = spin + 1;
      }
      if (pid > 0) busy_.push_back(pid);
    }
  }
  // The test itself runs anywhere again; what was started stays pinned.
  void Release() { sched_setaffinity(0, sizeof saved_, &saved_); }
  ~BusyCpu() {
    Release();
    for (pid_t pid : busy_) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  BusyCpu(const BusyCpu&) = delete;
  BusyCpu& operator=(const BusyCpu&) = delete;

 private:
  cpu_set_t saved_{};
  std::vector<pid_t> busy_;
};

std::string NameLine(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Your Name", 0) == 0) return line;
  return "(no name line)";
}

TEST(TerminalInput, ABurstOfSixByteKeysUnderLoadLeavesTheFieldAsTyped) {
  BusyCpu busy(2);
  PtyProgram s;
  ASSERT_TRUE(s.Start());
  busy.Release();
  s.Settle();
  s.TypeAll({"Enter", "Enter"});
  for (char c : std::string_view("ab cd ef")) s.Type(std::string(1, c));
  // 2,000 keys that leave the cursor where it was: 12,000 bytes, three
  // reads' worth, each read ending inside a key.
  s.SendAndSettle(Repeat(std::string(kShiftLeft) + std::string(kShiftRight), 1000));
  s.TypeAll(kToTheEnd);
  EXPECT_EQ(s.Pty().Finish(5000), 0);
  EXPECT_EQ(NameLine(s.Directory() + "/TAVIX.APP"), "Your Name    - ab cd ef\r");
}

// Fifty resizes about 15 ms apart, ending at 80x25, while a field is edited
// in insert mode.
TEST(TerminalResize, AStormOfResizesCostsOneRedrawAndTheCursorComesBack) {
  PtyProgram s;
  OpenPersonalForm(s);
  s.Type("Enter");
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(s.Pty().Resize(i % 2 ? 100 : 70, i % 2 ? 30 : 22));
    s.Pty().Collect(15);
  }
  ASSERT_TRUE(s.Pty().Resize(80, 25));
  s.SendAndSettle("");
  // A busy machine may stretch a gap past the quiet time once or twice.
  const size_t redraws = Count(s.Pty().Output(), kClear) - 1;  // the first frame clears too
  EXPECT_GE(redraws, 1u);
  EXPECT_LE(redraws, 3u) << "the storm cost a redraw for each quiet gap";
  const TerminalEmulator screen = s.Screen();
  EXPECT_TRUE(screen.CursorVisible);
  EXPECT_EQ(screen.CursorStyle, 5) << "the insert shape, a blinking bar";
}

// The user's locale reads what the keyboard types: é ü ½ in ISO-8859-1 are
// one byte each, stored as code page 437 0x82 0x81 0xAB. The locale need not
// be installed: its name says its character set.
TEST(TerminalInput, AnIso8859KeyboardTypesInItsOwnSet) {
  PtyProgram s({.Lang = "en_US.ISO-8859-1"});
  ASSERT_TRUE(s.Start());
  s.Settle();
  s.TypeAll({"Enter", "Enter"});
  for (char c : std::string_view("\xe9\xfc\xbd")) s.Type(std::string(1, c));
  s.TypeAll(kToTheEnd);
  EXPECT_EQ(s.Pty().Finish(5000), 0);
  EXPECT_EQ(NameLine(s.Directory() + "/TAVIX.APP"), "Your Name    - \x82\x81\xab\r");
}

// The queries as the program sends them: XTVERSION, DA2, DECRQM 2026,
// DECRQSS of the cursor style, DA1.
constexpr std::string_view kQueries = "\x1b[>q\x1b[>c\x1b[?2026$p\x1bP$q q\x1b\\\x1b[c";
// What an xterm that can synchronize its output answers.
constexpr std::string_view kXtermAnswers =
    "\x1bP>|XTerm(390)\x1b\\\x1b[>41;390;0c\x1b[?2026;2$y\x1b[?64;1;2;6;9;15;18;21;22c";

// A glyph beyond ASCII followed by REP.
bool RepeatsBeyondAscii(std::string_view bytes) {
  for (size_t i = 0; i + 3 < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80 || bytes.substr(i + 1, 2) != "\x1b[") continue;
    size_t end = i + 3;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end > i + 3 && end < bytes.size() && bytes[end] == 'b') return true;
  }
  return false;
}

// The queries go right after the set-up, ahead of the first frame, whose
// clear wipes out what a terminal that misreads one might show. The first
// frame waits a moment for their answers and is drawn with what they allow;
// without them by then it is drawn in the conservative set (no repeat of a
// box glyph, no synchronized output), and answers that come later choose
// the frames after them. (The later answer comes well inside the 30 ms the
// program waits, so a busy machine's scheduling does not make it late.)
TEST(TerminalAnswers, TheFirstFrameWaitsAMomentForTheAnswers) {
  const struct {
    const char* What;
    bool Answered;
    int DelayMs;
  } cases[] = {
      {"answers after 1 ms", true, 1},
      {"answers after 10 ms", true, 10},
      {"no answers", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PtyOptions options;
    if (c.Answered) options.Answers = {{std::string(kQueries), std::string(kXtermAnswers)}};
    options.AnswerDelayMs = c.DelayMs;
    PtyProgram s(options);
    ASSERT_TRUE(s.Start());
    s.Settle();
    const std::string first = s.Pty().Output();
    const size_t queries = first.find(kQueries);
    ASSERT_NE(queries, std::string::npos) << "no queries sent";
    EXPECT_LT(queries, first.find(kClear)) << "the first frame's clear comes before the queries";
    EXPECT_NE(first.find("Please Press"), std::string::npos);
    EXPECT_EQ(RepeatsBeyondAscii(first), c.Answered);
    if (!c.Answered) {
      ASSERT_TRUE(s.Pty().Send(kXtermAnswers));
      EXPECT_EQ(s.Pty().Collect(300).Bytes, "") << "the answers acted as keys";
    }
    const std::string form = s.Type("Enter");
    EXPECT_NE(form.find("Personal Information"), std::string::npos);
    EXPECT_TRUE(RepeatsBeyondAscii(form));
    EXPECT_NE(form.find("\x1b[?2026h"), std::string::npos);
  }
}

// st repeats glyphs through xterm's REP though its entry has no rep: once
// it has answered, the frames repeat box glyphs on an entry without rep too.
TEST(TerminalAnswers, ATerminalKnownToRepeatGetsRepeatsItsEntryDoesNotName) {
  for (const char* row : {"st", "mosh"}) {
    SCOPED_TRACE(row);
    PtyProgram s({.Term = "rxvt-unicode-256color", .Answers = PtyAnswers(Observed(row))});
    ASSERT_TRUE(s.Start());
    s.Settle();
    EXPECT_EQ(RepeatsBeyondAscii(s.Type("Enter")), std::string(row) == "st");
  }
}

// The terminal answers late, after the last key: the program reads the
// answers before it lets go of the terminal, so the shell never sees them.
// Not the program's controlling terminal: the end of the session leader
// would flush what is unread, where a shell is the leader in real life.
TEST(TerminalAnswers, AnAnswerStillOnItsWayAtTheEndIsReadNotLeftToTheShell) {
  PtyProgram s({.ControllingTerminal = false, .KeepTerminal = true});
  ASSERT_TRUE(s.Start());
  s.Settle();
  s.TypeAll({"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n"});
  for (int i = 0; i < 50 && s.Pty().Output().find("For a custom created copy") == std::string::npos; ++i)
    s.Pty().Collect(100);
  ASSERT_TRUE(s.Pty().Send("\r"));
  s.Pty().Collect(80);
  ASSERT_TRUE(s.Pty().Send(kXtermAnswers));
  EXPECT_EQ(s.Pty().Finish(3000), 0);
  EXPECT_EQ(s.Pty().UnreadInput(), 0);
}

// The program ends at once, by a run-time error right after the start, by
// Ctrl-C typed with it or by an ending signal, while the answers to the start-up queries are still
// on their way, as over ssh: whatever was asked is read before the terminal
// is given back, so nothing is left for the next program to read.
TEST(TerminalAnswers, AnswersStillOnTheirWayAtAnEarlyEndAreReadNotLeftToTheShell) {
  const struct {
    const char* What;
    bool Signalled;
    int Status;
    int Signal;
  } endings[] = {{"a run-time error", false, -1, 0},
                 {"Ctrl-C (SIGINT) at once", true, 255, SIGINT},
                 {"SIGTERM at once", true, 128 + SIGTERM, SIGTERM}};
  for (const auto& ending : endings) {
    for (const int delayMs : {5, 20, 100}) {
      SCOPED_TRACE(std::string(ending.What) + ", answers " + std::to_string(delayMs) + " ms late");
      PtyOptions options{.ControllingTerminal = false, .KeepTerminal = true};
      options.Answers = {{std::string(kQueries), std::string(kXtermAnswers)}};
      options.AnswerDelayMs = delayMs;
      PtyProgram s(options);
      if (ending.Signalled) {
        // SIGINT, as the line sends for a Ctrl-C typed before the tty is in
        // raw mode (a typed one would be sent only after the answers: the
        // test terminal answers what it reads first). Once the tty is in
        // raw mode, which comes before the queries, and before anything is
        // read: the answers go only once the queries have been read, after
        // their delay.
        const std::string cooked = s.Pty().SttyState();
        ASSERT_TRUE(s.Start());
        for (int i = 0; i < 2000 && s.Pty().SttyState() == cooked; ++i)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        s.Pty().Signal(ending.Signal);
      } else {
        ASSERT_TRUE(s.Start({JOINKIT_BINARY, "-o", "/nonexistent/x.app"}));
      }
      const int status = s.Pty().Finish(3000);
      if (ending.Status >= 0) EXPECT_EQ(status, ending.Status);
      else EXPECT_NE(status, 0);
      EXPECT_EQ(s.Pty().UnreadInput(), 0) << "left for the shell";
    }
  }
}

// With ESCDELAY longer than the gap inside a split Down key, the halves are
// one key: the bar moves and the form stays (Esc would leave it).
TEST(TerminalInput, EscDelayComesFromTheEnvironment) {
  PtyProgram s({.Environment = {{"ESCDELAY", "600"}}});
  OpenPersonalForm(s);
  ASSERT_TRUE(s.Pty().Send("\x1b"));
  s.Pty().Collect(150);
  s.SendAndSettle("[B");
  EXPECT_EQ(BarRow(s), 1);
}

}  // namespace

namespace {

// What the eye sees of two terminals, cell by cell and the cursor: "" when
// they agree, else the first difference.
std::string ScreenDifference(const TerminalEmulator& a, const TerminalEmulator& b) {
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) {
      const TerminalEmulator::Cell& x = a.Cells[row][column];
      if (!LooksTheSame(b.Cells[row][column], x.Glyph, x.Ink))
        return "cell " + std::to_string(column + 1) + "," + std::to_string(row + 1);
    }
  if (a.CursorVisible != b.CursorVisible) return "cursor visibility";
  if (a.CursorVisible && (a.Row != b.Row || a.Column != b.Column)) return "cursor place";
  if (a.CursorVisible && a.CursorStyle != b.CursorStyle) return "cursor shape";
  return "";
}

// A terminal that draws box glyphs two cells wide, as one set to show
// ambiguous-width characters wide does, says so through the cursor's place
// after the probe's glyph: from the first frame on every frame, shade and
// block glyph is an ASCII stand-in, and such a terminal shows the screens
// cell for cell as one that draws them narrow.
TEST(TerminalAnswers, ATerminalDrawingBoxGlyphsWideGetsOneCellStandIns) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "wide" : "narrow");
    PtyOptions options;
    options.Answers = {{"\x1b[6n", wide ? "\x1b[2;3R" : "\x1b[2;2R"}, {std::string(kQueries), std::string(kXtermAnswers)}};
    PtyProgram s(options);
    ASSERT_TRUE(s.Start());
    s.Settle();
    s.Type("Enter");
    const std::string all = s.Pty().Output();
    const size_t queries = all.find(kQueries);
    ASSERT_NE(queries, std::string::npos);
    // The probe went out ahead of the queries, on the second row.
    EXPECT_NE(all.substr(0, queries).find("\x1b[2;1H\xe2\x95\x90\x1b[6n"), std::string::npos);
    const std::string frames = all.substr(queries);
    bool boxGlyphs = false;
    for (const char* lead : {"\xe2\x94", "\xe2\x95", "\xe2\x96"}) boxGlyphs = boxGlyphs || frames.find(lead) != std::string::npos;
    EXPECT_EQ(boxGlyphs, !wide);
    if (!wide) continue;
    TerminalEmulator narrow, wideScreen;
    wideScreen.WideBoxGlyphs = true;
    narrow.Feed(frames);
    wideScreen.Feed(frames);
    EXPECT_EQ(ScreenDifference(narrow, wideScreen), "");
    EXPECT_EQ(wideScreen.Cells[0][0].Glyph, U'+') << "the banner's corner";
  }
}

// mosh takes REP and ignores it, so that the rest of the row shifts. In a
// terminal that does the same and answers as mosh does, every screen of a
// session is exactly the one an xterm shows; the xterm's own bytes, which
// repeat, would not be.
TEST(TerminalAnswers, ATerminalThatIgnoresRepeatsAndAnswersAsMoshShowsEveryScreenExactly) {
  PtyProgram mosh({.Answers = PtyAnswers(Observed("mosh"))});
  PtyProgram xterm({.Answers = PtyAnswers(Observed("xterm"))});
  ASSERT_TRUE(mosh.Start());
  ASSERT_TRUE(xterm.Start());
  mosh.Settle();
  xterm.Settle();
  bool xtermWouldGarble = false;
  const std::vector<std::string_view> keys = {"Enter", "Enter", "A", "b", "Enter", "Esc", "Esc", "Down", "Esc", "n"};
  for (size_t step = 0; step <= keys.size(); ++step) {
    if (step > 0) {
      mosh.Type(keys[step - 1]);
      xterm.Type(keys[step - 1]);
    }
    TerminalEmulator ignoring;
    ignoring.IgnoresRepeat = true;
    ignoring.Feed(mosh.Pty().Output());
    const TerminalEmulator shown = xterm.Screen();
    EXPECT_EQ(ScreenDifference(shown, ignoring), "") << "after " << step << " keys";
    TerminalEmulator xtermIgnoring;
    xtermIgnoring.IgnoresRepeat = true;
    xtermIgnoring.Feed(xterm.Pty().Output());
    xtermWouldGarble = xtermWouldGarble || !ScreenDifference(shown, xtermIgnoring).empty();
  }
  EXPECT_TRUE(xtermWouldGarble) << "the session never repeated anything: the check shows nothing";
}

// --terminal-report in the test terminal answering as mosh does: the
// answers, the row and no REP; the terminal's modes as they were.
TEST(TerminalReport, InATerminalAnsweringAsMosh) {
  PtyProgram program({.KeepTerminal = true, .Answers = PtyAnswers(Observed("mosh"))});
  PtySession& pty = program.Pty();
  const std::string before = pty.SttyState();
  ASSERT_TRUE(program.Start({JOINKIT_BINARY, "--terminal-report"}));
  EXPECT_EQ(pty.Finish(5000), 0);
  EXPECT_EQ(pty.SttyState(), before);
  EXPECT_EQ(pty.UnreadInput(), 0);
  const TerminalEmulator screen = program.Screen();
  std::string shown;
  for (const auto& row : screen.Cells) {
    std::string line;
    for (const auto& cell : row) line += cell.Glyph < 0x80 ? static_cast<char>(cell.Glyph) : '?';
    line.erase(line.find_last_not_of(' ') + 1);
    shown += line + "\n";
  }
  shown.erase(shown.find_last_not_of('\n') + 1);
  std::printf("%s\n", shown.c_str());
  for (const char* part : {"secondary attributes (CSI > c):   >1;10;0c", "Terminal: mosh\n",
                           "REP (repeat a glyph):             not sent\n", "cursor shapes:                    through terminfo's Ss"})
    EXPECT_NE(shown.find(part), std::string::npos) << part << " is missing from\n" << shown;
}

// --terminal-report on a terminal that another process floods and nobody
// reads, so that not even the queries go out: Ctrl-C, SIGINT, SIGTERM and
// SIGKILL each end it within the program's bound, the modes as they were.
TEST(TerminalReport, EndsWithinTheBoundOnATerminalAnotherProcessFloods) {
  const struct {
    const char* What;
    int Signal;  // 0: Ctrl-C typed
    int Status;
  } cases[] = {
      {"Ctrl-C", 0, 255}, {"SIGINT", SIGINT, 255}, {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGKILL", SIGKILL, 128 + SIGKILL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PtyProgram program({.KeepTerminal = true});
    PtySession& pty = program.Pty();
    const std::string before = pty.SttyState();
    pty.HoldOutput(true);
    const std::string flood = "dd if=/dev/zero bs=1k count=200 2>/dev/null & sleep 0.3; exec " JOINKIT_BINARY
                              " --terminal-report";
    ASSERT_TRUE(program.Start({"/bin/sh", "-c", flood}));
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(pty.Running());
    if (c.Signal != 0) pty.Signal(c.Signal);
    else pty.Send("\x03");
    const auto sent = std::chrono::steady_clock::now();
    while (pty.Running() && std::chrono::steady_clock::now() - sent < std::chrono::milliseconds(1500))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(pty.Running()) << "still running 1.5 s after " << c.What;
    EXPECT_EQ(pty.Finish(3000), c.Status);
    if (c.Signal != SIGKILL) {
      EXPECT_EQ(pty.SttyState(), before);
    }
  }
}

}  // namespace

namespace {

// The answers of a terminal tried, with a cursor style report before its
// DA1 where it gives one.
std::vector<std::pair<std::string, std::string>> AnswersWithStyle(const char* row, const char* style) {
  auto answers = PtyAnswers(Observed(row));
  if (style != nullptr) answers.emplace_back("\x1bP$q q\x1b\\", style);
  return answers;
}

// The bytes after the last key and after Ctrl-Z, where the cursor gets the
// user's shape back: the one the terminal reported, else the profile's own
// (DECSCUSR 0) where the terminal has one, else Se. Visibility and the rest
// as always.
TEST(CursorAtExit, TheBytesAfterTheLastKeyAndBeforeASuspendGiveTheUsersShapeBack) {
  const std::string before = "\x1b[?25h";
  const std::string after = "\x1b[?2004;1;1049l\x1b>";
  const struct {
    const char* What;
    const char* Row;
    const char* Style;  // the DECRQSS answer; nullptr: none
    const char* Shape;
  } cases[] = {
      {"xterm reporting a blinking bar", "xterm", "\x1bP1$r5 q\x1b\\", "\x1b[5 q"},
      {"konsole reporting a steady underline", "konsole", "\x1bP1$r4 q\x1b\\", "\x1b[4 q"},
      {"konsole, no report", "konsole", nullptr, "\x1b[0 q"},
      {"xterm, no report", "xterm", nullptr, "\x1b[2 q"},
      {"mosh, DECRQSS not known", "mosh", "\x1bP0$r\x1b\\", "\x1b[2 q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string restore = before + c.Shape + after;
    {
      PtyProgram s({.Answers = AnswersWithStyle(c.Row, c.Style)});
      ASSERT_TRUE(s.Start());
      s.Settle();
      s.TypeAll({"Enter", "Enter"});
      s.TypeAll(kToTheEnd);
      s.Pty().Collect(200);
      EXPECT_EQ(s.Pty().Finish(3000), 0);
      const std::string& out = s.Pty().Output();
      const size_t at = out.rfind(before);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(out.substr(at), restore);
    }
    {
      PtyProgram s({.Answers = AnswersWithStyle(c.Row, c.Style)});
      ASSERT_TRUE(s.Start());
      s.Settle();
      s.Type("Enter");
      s.Type("Enter");  // the editor's cursor, in its own shape
      ASSERT_TRUE(s.Pty().Send("\x1a"));
      const std::string out = s.Pty().Collect(300).Bytes;
      EXPECT_NE(out.find(restore), std::string::npos) << "Ctrl-Z sent " << out.size() << " bytes";
    }
  }
}

}  // namespace
