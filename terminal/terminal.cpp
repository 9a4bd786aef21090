// The terminal backend: raw mode and the alternate screen on the tty, keys
// read with poll() and decoded from terminfo's strings, frames written by the
// frame writer. What signals do is in signals.cpp; the set-up's steps
// (setup_steps) register the undo of each as it succeeds, and Restore() runs
// them in reverse.
#include "terminal/terminal.h"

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
#include <stdexcept>
#include <string>
#include <utility>

#include "console/run_error.h"
#include "terminal/frame_pacer.h"
#include "terminal/identity/answer_wait.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/input/key_queue.h"
#include "terminal/input/terminal_keys.h"
#include "terminal/loop_base.h"
#include "terminal/output/frame_writer.h"
#include "terminal/output/screen_view.h"
#include "terminal/output_queue.h"
#include "terminal/setup_steps.h"
#include "terminal/signals.h"
#include "terminal/size_notice.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_modes.h"

namespace {

using TerminalSignals::Note;

// The screen as a terminal of another size shows it.
struct ViewedScreen {
  ScreenView View;
  std::array<ScreenCell, ScreenCellCount> Cells{};
  bool WasWhole = false;

  // The frame through the view, laid out anew for every frame: what it
  // leaves out depends on what the screen shows and where the cursor is.
  // changed: the screen's rows changed since the last frame, which are the
  // terminal's own only while the whole screen shows, and was shown.
  std::string Frame(FrameWriter& writer, const ScreenCell* wanted, const CursorView& cursor, const TerminalSize& size,
                    RowSet changed) {
    View.Layout(wanted, {cursor.Row, cursor.Column}, size.Rows(), size.Columns());
    const bool wasWhole = std::exchange(WasWhole, View.Whole());
    if (View.Whole()) return writer.Frame(wanted, cursor, wasWhole ? changed : kAllRows);
    View.Compose(wanted, Cells.data());
    CursorView moved = cursor;
    const CellPlace at = View.TerminalPlace({cursor.Row, cursor.Column}).value_or(CellPlace{});
    moved.Row = at.Row;
    moved.Column = at.Column;
    return writer.Frame(Cells.data(), moved);
  }
};

KeyDecoder KeyDecoderHere(const TerminalCaps& caps) {
  KeyDecoder decoder = KeyDecoderFor(caps);
  decoder.SetEscDelay(EscDelayFromEnvironment(std::getenv("ESCDELAY")));
  decoder.SetCharset(InputCharsetForLocale());
  return decoder;
}

// The signal handlers and their notes are process-wide: one live console.
bool g_consoleLive = false;

}  // namespace

// How long one wait of the loop may last and what else ends it.
struct WaitRequest {
  int TimeoutMs = -1;   // -1: no bound of its own
  bool ForKey = false;  // a key ends it (else only a Break), and a frame held back for a busy terminal may go
  int WritableFd = -1;  // room to write to this descriptor ends it
  bool Taken = false;   // the caller has just taken in what the tty held, and it held no more
};

// The loop: every wait is here, and each serves the keyboard, the signals'
// notes and the frame pacer while it lasts.
struct TerminalConsole::State {
  int InFd;
  int OutFd;
  SetupSteps Steps;
  TerminalCaps Terminfo;
  Environment Surroundings;  // what is told before the terminal has answered
  TerminalCaps Caps;         // terminfo's, patched by what the terminal proved
  WriterOptions Options;
  FrameWriter Writer;
  KeyQueue Keys;
  FramePacer Pacer;
  // Frames go out through a description of the terminal of their own that
  // does not block, so that the keyboard is served while the terminal is
  // slow to take them; OutFd where the terminal cannot be opened again.
  OutputQueue Out;
  TerminalSize Size;
  termios Raw{};
  std::string Setup;
  std::array<ScreenCell, ScreenCellCount> Wanted{};
  RowSet WantedRows = kAllRows;  // changed in Wanted since the last frame
  CursorView Cursor;
  ViewedScreen Shown;
  // Who the terminal is, from its answers to the start-up queries.
  TerminalIdentity Identity;
  bool QueriesSent = false;
  bool Ending = false;  // Restore has begun
  // --mouse was given; the terminal was found to report the mouse, and
  // asked to.
  bool MouseWanted = false;
  bool MouseOn = false;

  State(int inFd, int outFd, TerminalCaps caps, int columns)
      : InFd(inFd),
        OutFd(outFd),
        Terminfo(std::move(caps)),
        Surroundings(EnvironmentHere()),
        Caps(PatchedCaps(Terminfo, ProvenFeaturesOf(Terminfo, TerminalIdentity{}, Surroundings))),
        Options(ChooseWriterOptions(Caps, TerminalIdentity{}, Surroundings)),
        Writer(Caps, columns, Options),
        Keys(inFd, KeyDecoderHere(Caps)),
        Out(outFd, inFd) {}

  void ReadSize() {
    Size.Read(OutFd);
    Writer.SetTerminalSize(Size.Columns(), Size.Rows());
    Keys.SetAccepting(Size.Fits());
  }

  void Draw() {
    Pacer.Drawn();
    if (const std::optional<std::string> notice = Size.NoticeDue(Caps)) {
      Writer.Invalidate();
      Out.Send(*notice);
    } else if (Size.Fits()) {
      Out.Send(Shown.Frame(Writer, Wanted.data(), Cursor, Size, std::exchange(WantedRows, 0)));
    }
  }

  // The terminal may show anything now (resized, or back from a stop). A
  // frame whose start the terminal has not taken yet goes once it has.
  void Redraw() {
    ReadSize();
    Writer.Invalidate();
    Size.Forget();
    Pacer.Due(Clock::now());
    if (Out.Empty()) Draw();
  }

  // Before a wait: the frame due goes out when the pacer lets it, and once
  // the last one is out.
  void Flush(bool always = false) {
    if (Out.Empty() && Pacer.MayGo(Clock::now(), always, TtyOutputLine(Out.Fd(), Raw))) Draw();
  }

  bool SetModes(const termios& modes) {
    return SetModesAtOnce(InFd, modes, [this] { Out.StopIfInterrupted(kModePlace); });
  }

  void ServiceSignals() {
    // The hangup note stays: once seen, it decides how the program ends.
    if (TerminalSignals::Seen(Note::HangUp))
      RunTimeError(IoError::DeviceReadFault, Out.Empty() ? kReadPlace : kWritePlace);
    if (TerminalSignals::Take(Note::Interrupt)) Keys.Push(BreakKey());
    if (TerminalSignals::Take(Note::Resume)) {
      SetModes(Raw);
      // A storm of resumes while the terminal takes nothing gathers no more.
      if (Out.Size() < kPendingOutBound) Out.Send(Setup);
      Redraw();
    }
    if (TerminalSignals::Take(Note::Resize)) Pacer.Resized(Clock::now());
    if (Pacer.ResizeSettled(Clock::now())) Redraw();
  }

  // The terminal answered a query; once its answers are in, frames use
  // what they allow.
  void Absorb(const TerminalReply& reply);

  // A click or wheel turn on a terminal cell, made one on the screen cell
  // that the cell shows; false where it shows none, or the mouse was not
  // asked for (another program may have left it on).
  bool MouseOnScreen(KeyEvent& key) const;


  // Reads and decodes what the tty holds, and acts on the answers in it;
  // the answer is as for KeyQueue::Take.
  int TakeInput(bool keysWanted = false, KeyQueue::Input known = KeyQueue::Input::Unknown) {
    const int wait = Keys.Take(keysWanted, known);
    for (const TerminalReply& reply : Keys.TakeReplies()) Absorb(reply);
    return wait;
  }

  // One wait for input, a signal or room to write, which also ends when a
  // begun sequence or a resize settles and writes on what is still to go as
  // the terminal takes it; then everything that arrived is taken in. None
  // when a key (ForKey) or a Break is already queued. True when the
  // request's descriptor can be written (or its write will fail).
  bool Poll(const WaitRequest& request) {
    using Input = KeyQueue::Input;
    ServiceSignals();
    int wait = Soonest(request.TimeoutMs, TakeInput(request.ForKey, request.Taken ? Input::Dry : Input::Unknown));
    if (request.ForKey ? Keys.Ready() : Keys.BreakQueued()) return false;
    wait = Soonest(wait, Pacer.ResizeWait(Clock::now()));
    // A key wait with a frame held back for a busy terminal also ends when
    // the terminal can take it, or after a while; not while the last one's
    // bytes wait here, which no timer (past its bound, 0) can hurry.
    const bool held = request.ForKey && Out.Empty();
    const FrameWait frame = held ? Pacer.WaitForFrame(Clock::now(), TtyOutputLine(Out.Fd(), Raw)) : FrameWait{};
    wait = Soonest(wait, frame.WaitMs);
    const int outFd = frame.ForRoom || !Out.Empty() ? Out.Fd() : -1;
    pollfd fds[4] = {{InFd, POLLIN, 0}, {Keys.WakeFd(), POLLIN, 0}, {request.WritableFd, POLLOUT, 0}, {outFd, POLLOUT, 0}};
    const int ready = poll(fds, 4, wait);
    if (ready < 0 && errno != EINTR) RunTimeError(IoError::DeviceReadFault, kReadPlace);
    if (ready > 0 && fds[1].revents) Keys.DrainWake();
    if (ready > 0 && fds[3].revents) Out.WritePending();
    ServiceSignals();
    // What the wait saw of the keyboard is what the tty holds.
    TakeInput(request.ForKey, ready < 0 ? Input::Unknown : fds[0].revents ? Input::Readable : Input::Dry);
    return ready > 0 && request.WritableFd >= 0 && fds[2].revents != 0;
  }

  // Ctrl-Break typed during a wait that asks for no key ends it.
  WaitEnd EndOfWait() {
    if (!Keys.BreakQueued()) return WaitEnd::Done;
    Keys.Pop();
    return WaitEnd::Break;
  }

  void AwaitLastAnswers();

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
  std::optional<TerminalCaps> caps = LoadUsableTerminalCaps(setup.OutFd);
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
  s.Steps.Done([] { g_consoleLive = false; });

  s.MouseWanted = setup.Mouse;
  s.Setup = SetupBytes(s.Caps, s.Options);
  // Cut restore bytes would leave the terminal half put back.
  TerminalSignals::SetTerminal(s.InFd, s.OutFd, saved);
  if (!TerminalSignals::SetRestoreBytes(RestoreBytes(s.Caps, s.Options, {}, s.MouseWanted)))
    RunTimeError(IoError::DeviceWriteFault, kSetupPlace);

  s.Steps.OpenWakePipe(s.Keys, Fails(setup, Step::WakePipe));
  TerminalSignals::ClearNotes();
  TerminalSignals::Install();
  s.Steps.Done([] { TerminalSignals::Uninstall(); });
  s.Raw = RawModes(saved);
  s.Steps.OweModes(!Fails(setup, Step::Modes) && s.SetModes(s.Raw));
  // The frames' own descriptor first, so that not even the set-up bytes
  // wait for a terminal that takes nothing.
  s.Steps.OpenFrameFd(s.Out, s.OutFd);
  s.Steps.OweScreen(Fails(setup, Step::Screen));
  // The queries go right after the set-up, ahead of the first frame, whose
  // clear wipes out whatever a terminal that misreads one shows for it, and
  // the probe's glyph on the second row.
  const std::string probe = s.Surroundings.Utf8 ? WidthProbe(ExpandCap(s.Caps.Get(Cap::cup), 1, 0)) : "";
  if (!probe.empty()) s.Keys.ExpectPosition();
  s.Out.Send(s.Setup + probe + IdentityQueries(s.MouseWanted));
  s.QueriesSent = true;
  TerminalSignals::OweAnswers(true);
  s.ReadSize();
  s.Keys.DetectLinuxConsole();
  // The answers, up to the last one, so that the first frame is drawn with
  // what the terminal allows. Keys typed meanwhile are queued; a signal ends
  // the wait for the loop to serve it.
  AwaitAnswers(s.Keys, s.Identity, {.WaitMs = kFirstAnswerWaitMs, .SignalEnds = true, .BreakEnds = false},
               [&s](const TerminalReply& reply) { s.Absorb(reply); });
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::Restore() {
  if (!state_) return;
  State& s = *state_;
  if (s.Steps.Any() && !s.Ending) {
    s.Ending = true;
    // The last frame is still due when the program ends without waiting
    // again. Leaving the alternate screen would discard it; on a terminal
    // without one it is what stays on the screen.
    try {
      if (!s.Caps.Has(Cap::smcup)) s.Flush(true);
      s.Out.WritePendingWithin(kLastFrameWaitMs);
    } catch (const ProgramStop&) {
      // The terminal is going; what it still shows no longer matters.
    }
    s.AwaitLastAnswers();
  }
  s.Steps.UndoAll();
}

// A click or wheel turn, made one on the screen cell the terminal cell shows.
bool TerminalConsole::State::MouseOnScreen(KeyEvent& key) const {
  if (key.What != KeyEvent::Kind::Mouse) return true;
  if (!MouseOn || !Size.Fits()) return false;
  const std::optional<CellPlace> at = Shown.View.ScreenPlace({key.Row, key.Column});
  if (!at) return false;
  key.Column = static_cast<uint8_t>(at->Column);
  key.Row = static_cast<uint8_t>(at->Row);
  return true;
}

// The terminal answered a query; once its answers are in, frames use what
// they allow.
void TerminalConsole::State::Absorb(const TerminalReply& reply) {
  const bool before = Identity.Complete();
  Identity.Absorb(reply);
  if (before || !Identity.Complete()) return;
  TerminalSignals::OweAnswers(false);
  Caps = PatchedCaps(Terminfo, ProvenFeaturesOf(Terminfo, Identity, Surroundings));
  Options = ChooseWriterOptions(Caps, Identity, Surroundings);
  // What was drawn before the answers may be wrong on this terminal.
  if (Writer.SetOptions(Options)) Pacer.Due(Clock::now());
  // The way back turns the mouse off before the mouse is turned on.
  TerminalSignals::SetRestoreBytes(RestoreBytes(Caps, Options, OwnShapeOf(Identity, Surroundings), MouseWanted));
  MouseOn = MouseWanted && ReportsSgrMouse(Identity, Surroundings);
  Setup = SetupBytes(Caps, Options, MouseOn);
  if (MouseOn) Out.Send(MouseOnBytes());
}

// The answers to the start-up queries still on their way are read, so that
// they do not land in the shell; what is typed meanwhile goes with them.
void TerminalConsole::State::AwaitLastAnswers() {
  if (!QueriesSent || Identity.Complete() || TerminalLine::HungUp(InFd)) return;
  try {
    AwaitAnswers(Keys, Identity, {.WaitMs = kAnswerWaitMs, .SignalEnds = false, .BreakEnds = false},
                 [this](const TerminalReply& reply) { Absorb(reply); });
  } catch (const ProgramStop&) {
    // The keyboard went away: nothing more can come.
  }
  TerminalSignals::OweAnswers(false);
  Keys.Clear();
}

void TerminalConsole::Show(const ConsoleRecord& console) {
  State& s = *state_;
  std::copy(std::begin(console.Cells), std::end(console.Cells), s.Wanted.begin());
  s.WantedRows |= console.ChangedRows;
  s.Cursor = CursorViewOf(console);
  // Drawn before the next wait, so that keys already typed are handled
  // first and their frames merge into one.
  s.Pacer.Due(Clock::now());
  s.ServiceSignals();
  if (s.Pacer.Overdue(Clock::now())) s.Flush();
}

// Where the frames' own descriptor could not be had, a write may block on a
// terminal that takes nothing: the frame then waits for the next wait.
void TerminalConsole::SendFrame() {
  State& s = *state_;
  if (s.Out.Fd() != s.OutFd) s.Flush();
}

// Each Poll ends by taking in what the tty holds, which the next one need
// not ask for again.
KeyEvent TerminalConsole::ReadKey() {
  State& s = *state_;
  s.ServiceSignals();
  s.TakeInput(true);
  for (;;) {
    if (s.Keys.Ready()) {
      KeyEvent key = s.Keys.Pop();
      if (s.MouseOnScreen(key)) return key;
      continue;
    }
    s.Flush();
    s.Poll({.ForKey = true, .Taken = true});
    s.ServiceSignals();
  }
}

bool TerminalConsole::KeyWaiting() {
  State& s = *state_;
  s.ServiceSignals();
  s.TakeInput(true);
  return s.Keys.Ready();
}

WaitEnd TerminalConsole::Pause(int ms) {
  State& s = *state_;
  s.Flush(true);
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // The keyboard is served even by a pause of no length.
  bool taken = false;
  for (int left = ms; !s.Keys.BreakQueued(); left = MsUntil(deadline)) {
    s.Poll({.TimeoutMs = left, .Taken = taken});
    taken = true;
    if (left <= 0) break;
  }
  return s.EndOfWait();
}

WaitEnd TerminalConsole::WaitWritable(int fd) {
  State& s = *state_;
  s.Flush(true);
  for (bool taken = false; !s.Poll({.WritableFd = fd, .Taken = taken}) && !s.Keys.BreakQueued(); taken = true) {
  }
  return s.EndOfWait();
}

// Goes with the next frame; a terminal that takes nothing does not gather
// one for every key of a flood.
void TerminalConsole::Bell() {
  State& s = *state_;
  if (s.Out.Size() < kPendingOutBound) s.Out.Add(ExpandCap(s.Caps.Get(Cap::bel)));
}

bool WriteWithin(int fd, std::string_view text, int waitMs, bool whileTaking) {
  using TerminalSignals::Bound;
  return TerminalSignals::WriteWithin(fd, text, waitMs, whileTaking ? Bound::Quiet : Bound::InAll);
}
