// The frame writer checked against libvterm, a terminal emulator written
// elsewhere, beside the emulator of these tests: random frames and every
// screen of a whole run of the program, fed to both and compared with the
// wanted cells one by one (character, colours, attributes) and the cursor;
// and every screen of a run through the view of a smaller terminal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/console.h"
#include "console/headless.h"
#include "support/observed_terminals.h"
#include "support/mouse_run.h"
#include "support/pty_program.h"
#include "support/pty_session.h"
#include "support/screen_helpers.h"
#include "support/terminal_caps_for.h"
#include "support/terminal_emulator.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/input/terminal_keys.h"
#include "terminal/terminal_modes.h"
#include "terminal/output/frame_writer.h"
#include "terminal/output/screen_view.h"

#ifdef JOINKIT_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

#ifdef JOINKIT_HAVE_VTERM

// libvterm's screen with what the callbacks report of the cursor.
class Vterm {
 public:
  explicit Vterm(bool utf8, int rows = ScreenRows, int columns = ScreenColumns) : vt_(vterm_new(rows, columns)) {
    vterm_set_utf8(vt_, utf8);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
      auto* self = static_cast<Vterm*>(user);
      if (prop == VTERM_PROP_CURSORVISIBLE) self->CursorVisible = value->boolean;
      if (prop == VTERM_PROP_CURSORSHAPE) self->CursorShape = value->number;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~Vterm() { vterm_free(vt_); }
  Vterm(const Vterm&) = delete;
  Vterm& operator=(const Vterm&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  TerminalEmulator::Cell CellAt(int column, int row) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    TerminalEmulator::Cell out;
    out.Glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
    // libvterm draws the line-drawing set's less- and greater-or-equal as
    // their slanted forms.
    if (out.Glyph == U'\u2A7D') out.Glyph = U'\u2264';
    if (out.Glyph == U'\u2A7E') out.Glyph = U'\u2265';
    out.Ink.Fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? -1 : cell.fg.indexed.idx;
    out.Ink.Bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? -1 : cell.bg.indexed.idx;
    out.Ink.Bold = cell.attrs.bold;
    out.Ink.Blink = cell.attrs.blink;
    out.Ink.Reverse = cell.attrs.reverse;
    out.Ink.Underline = cell.attrs.underline != 0;
    return out;
  }
  void Cursor(int& column, int& row) const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    column = pos.col + 1;
    row = pos.row + 1;
  }

  bool CursorVisible = true;
  int CursorShape = 0;

 private:
  VTerm* vt_;
  // Belongs to vt_ and goes with it, so the destructor frees only vt_.
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

struct Variant {
  std::string Name;
  WriterOptions Options;
  ProvenFeatures Proven;  // written into the capabilities
};

std::vector<Variant> Variants() {
  using Repeats = WriterOptions::Repeats;
  // libvterm, like tmux, stops a repeat at the right margin: no wrapping
  // repeats here (the project's emulator and a real xterm check those).
  std::vector<Variant> all;
  for (bool unicode : {true, false})
    for (Repeats repeat : {Repeats::Any, Repeats::Ascii, Repeats::None})
      for (bool synchronized : {false, true}) {
        const WriterOptions options{unicode, repeat};
        const std::string name = std::string(unicode ? "UTF-8" : "7-bit") + " repeat " +
                                 std::to_string(static_cast<int>(repeat)) + (synchronized ? " synchronized" : "");
        all.push_back({name, options, {.Synchronized = synchronized}});
      }
  return all;
}

// Feeds one frame to both terminals and compares them with the cells.
class Pair {
 public:
  // A terminal smaller than the screen is libvterm's alone: the test
  // emulator is 80x25.
  // libvterm stops a repeat at the margin: where the writer may wrap one,
  // only the test emulator is asked.
  // caps as terminfo has them, patched here with what was proven.
  Pair(const TerminalCaps& caps, const WriterOptions& options, const ProvenFeatures& proven = {}, int rows = ScreenRows,
       int columns = ScreenColumns)
      : caps_(PatchedCaps(caps, proven)), options_(options), writer_(caps_, columns, options), vterm_(options.Unicode, rows, columns),
        own_(caps_.BackColorErase, caps_.Get(Cap::acsc)), rows_(rows), columns_(columns),
        vtermToo_(!options.RepeatWraps || options.Repeat == WriterOptions::Repeats::None) {
    own_.ErasesWithAttributes = true;
    writer_.SetTerminalSize(columns, rows);
    const std::string setup = SetupBytes(caps_, options);
    vterm_.Feed(setup);
    own_.Feed(setup);
  }

  void Frame(const ScreenCell* cells, const CursorView& cursor, const std::string& where) {
    const std::string bytes = writer_.Frame(cells, cursor);
    Bytes += bytes.size();
    vterm_.Feed(bytes);
    own_.Feed(bytes);
    ASSERT_EQ(own_.Unknown, "") << where;
    const ColorMode mode = ColorModeFor(caps_, options_.NoColor);
    int wrong = 0;
    for (int row = 1; row <= rows_; ++row)
      for (int column = 1; column <= columns_; ++column) {
        const ScreenCell cell = cells[(row - 1) * ScreenColumns + (column - 1)];
        const char32_t glyph = GlyphFor(cell.Ch, options_.Unicode, caps_).Shows;
        const Pen ink = PenFor(cell.Attr, mode);
        TerminalEmulator::Cell theirs = vterm_.CellAt(column, row);
        // libvterm keeps no faint attribute.
        theirs.Ink.Dim = ShownPen(ink, glyph).Dim;
        if (vtermToo_ && !LooksTheSame(theirs, glyph, ink) && wrong++ < 3)
          ADD_FAILURE() << where << ": libvterm's cell " << column << "," << row << " shows U+" << std::hex
                        << uint32_t(theirs.Glyph) << " fg " << std::dec << theirs.Ink.Fg << " bg " << theirs.Ink.Bg << (theirs.Ink.Underline ? " underlined" : "")
                        << " instead of U+" << std::hex << uint32_t(glyph) << std::dec << " fg " << ink.Fg << " bg "
                        << ink.Bg;
        if (rows_ == ScreenRows && columns_ == ScreenColumns &&
            !LooksTheSame(own_.Cells[row - 1][column - 1], glyph, ink) && wrong++ < 3)
          ADD_FAILURE() << where << ": the test emulator's cell " << column << "," << row << " differs";
      }
    if (!vtermToo_) return;
    EXPECT_EQ(vterm_.CursorVisible, !cursor.Hidden) << where;
    int column = 0, row = 0;
    vterm_.Cursor(column, row);
    EXPECT_EQ(column, cursor.Column) << where;
    EXPECT_EQ(row, cursor.Row) << where;
    // A terminal without a shape sequence keeps its own.
    if (!cursor.Hidden && !CursorLookFor(caps_).ShapeCap.empty()) {
      EXPECT_EQ(vterm_.CursorShape, cursor.Insert ? VTERM_PROP_CURSORSHAPE_BAR_LEFT : VTERM_PROP_CURSORSHAPE_UNDERLINE)
          << where;
    }
  }

  size_t Bytes = 0;

 private:
  const TerminalCaps caps_;
  WriterOptions options_;
  FrameWriter writer_;
  Vterm vterm_;
  TerminalEmulator own_;
  int rows_, columns_;
  bool vtermToo_;
};

TEST(AgainstLibvterm, RandomFrames) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  for (const Variant& variant : Variants()) {
    Pair pair(caps, variant.Options, variant.Proven);
    std::mt19937 random(99);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    ScreenCell cells[ScreenCellCount];
    for (int frame = 0; frame < 200; ++frame) {
      for (int change = pick(0, 4); change > 0; --change) {
        const int start = pick(0, ScreenCellCount - 1);
        const ScreenCell cell{static_cast<uint8_t>(pick(0, 255)), static_cast<uint8_t>(pick(0, 255))};
        const int length = std::min(pick(1, 200), ScreenCellCount - start);
        switch (pick(0, 3)) {
          case 0:  // a run
            std::fill_n(cells + start, length, cell);
            break;
          case 1:  // text
            for (int i = 0; i < std::min(length, 40); ++i)
              cells[start + i] = {static_cast<uint8_t>(pick(32, 255)), cell.Attr};
            break;
          case 2: {  // part of a row shifted sideways
            ScreenCell* line = cells + start / ScreenColumns * ScreenColumns;
            const int from = start % ScreenColumns, to = pick(from, ScreenColumns - 1), by = pick(-6, 6);
            if (by > 0)
              for (int x = to; x >= from + by; --x) line[x] = line[x - by];
            else
              for (int x = from; x - by <= to; ++x) line[x] = line[x - by];
            break;
          }
          default:
            cells[start] = cell;
        }
      }
      const CursorView cursor{pick(1, ScreenColumns), pick(1, ScreenRows), pick(0, 5) == 0, pick(0, 1) == 1};
      pair.Frame(cells, cursor, variant.Name + " frame " + std::to_string(frame));
      if (HasFailure()) return;
    }
  }
}

// Every screen of a run that fills in fields, moves through the forms and
// the mailer list and answers the questions.
TEST(AgainstLibvterm, ScreensOfAWholeRun) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  const std::vector<std::string> keys = {
      "Enter", "Enter", "A", "n", "n", "Ctrl-P", "Enter", "Ctrl-Left", "Ins", "B", "Ctrl-End", "Enter", "Down",
      "Enter", "x", "Esc", "Up", "Up", "Enter", "Enter", "Q", "Enter", "Down", "Enter", "Esc", "Esc",
      "Down", "Down", "Down", "Down", "Enter", "y", "n", "y", "s", "u", "b", "Enter", "n", "Enter"};
  for (const Variant& variant : Variants()) {
    ScratchDirectory dir;
    Pair pair(caps, variant.Options, variant.Proven);
    HeadlessConsole console(keys);
    int screens = 0;
    console.OnKeyRead = [&](size_t index) {
      if (::testing::Test::HasFailure()) return;
      ++screens;
      pair.Frame(Console.Cells, CursorViewOf(Console), variant.Name + " before key " + std::to_string(index));
    };
    std::string report;
    RunJoinkit(console, report);
    EXPECT_EQ(screens, static_cast<int>(keys.size())) << variant.Name;
    if (HasFailure()) return;
  }
}

// The same run with the options each terminal tried gets from its answers
// and its entry as far as this machine has it, in colour and without: no
// blank may come out underlined in libvterm, which gives erased cells the
// pen's underline, nor in the test emulator made to do the same.
TEST(AgainstLibvterm, ScreensOfAWholeRunOnEachTerminalsRow) {
  const std::vector<std::string> keys = {
      "Enter", "Enter", "A", "n", "n", "Ctrl-P", "Enter", "Ctrl-Left", "Ins", "B", "Ctrl-End", "Enter", "Down",
      "Enter", "x", "Esc", "Up", "Up", "Enter", "Enter", "Q", "Enter", "Down", "Enter", "Esc", "Esc",
      "Down", "Down", "Down", "Down", "Enter", "y", "n", "y", "s", "u", "b", "Enter", "n", "Enter"};
  for (const ObservedTerminal& terminal : ObservedTerminals()) {
    TerminalCaps caps = CapsFor(terminal.Entry);
    if (!terminal.EntryHasSs) caps.Strings[static_cast<size_t>(Cap::Ss)].reset();
    if (!terminal.EntryHasRep) caps.Strings[static_cast<size_t>(Cap::rep)].reset();
    KeyDecoder decoder = KeyDecoderFor(caps);
    TerminalIdentity identity;
    for (const std::string& answer : terminal.Answers) decoder.Feed(answer);
    for (DecodeStep step = decoder.Next(kPasteQuietMs); step.What == DecodeStep::Kind::Reply;
         step = decoder.Next(kPasteQuietMs))
      identity.Absorb(step.Reply);
    Environment env;
    env.Term = terminal.Term;
    env.Utf8 = true;
    ASSERT_EQ(IdentifiedTerminal(identity, env), terminal.Row) << terminal.Name;
    for (const bool noColor : {false, true}) {
      env.NoColor = noColor;
      const ProvenFeatures proven = ProvenFeaturesOf(caps, identity, env);
      const WriterOptions options = ChooseWriterOptions(PatchedCaps(caps, proven), identity, env);
      const std::string name = std::string(terminal.Name) + (noColor ? " NO_COLOR" : "");
      ScratchDirectory dir;
      Pair pair(caps, options, proven);
      HeadlessConsole console(keys);
      console.OnKeyRead = [&](size_t index) {
        if (::testing::Test::HasFailure()) return;
        pair.Frame(Console.Cells, CursorViewOf(Console), name + " before key " + std::to_string(index));
      };
      std::string report;
      RunJoinkit(console, report);
      if (HasFailure()) return;
    }
  }
}

// The same run on terminals smaller than the screen: each frame of the
// view, drawn on so many rows and columns only, shows in libvterm as the
// view has it, the cursor on the cell that has it on the screen.
TEST(AgainstLibvterm, ScreensOfAWholeRunThroughAView) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  const std::vector<std::string> keys = {
      "Enter", "Enter", "A", "n", "n", "Ctrl-P", "Enter", "Ctrl-Left", "Ins", "B", "Ctrl-End", "Enter", "Down",
      "Enter", "x", "Esc", "Up", "Up", "Enter", "Enter", "Q", "Enter", "Down", "Enter", "Esc", "Esc",
      "Down", "Down", "Down", "Down", "Enter", "y", "n", "y", "s", "u", "b", "Enter", "n", "Enter"};
  for (auto [rows, columns] : {std::pair{24, 80}, {21, 80}, {20, 64}, {12, 40}}) {
    for (const Variant& variant : Variants()) {
      const std::string name = std::to_string(columns) + "x" + std::to_string(rows) + " " + variant.Name;
      ScratchDirectory dir;
      Pair pair(caps, variant.Options, variant.Proven, rows, columns);
      ScreenView view;
      ScreenCell viewed[ScreenCellCount];
      HeadlessConsole console(keys);
      console.OnKeyRead = [&](size_t index) {
        if (::testing::Test::HasFailure()) return;
        CursorView cursor = CursorViewOf(Console);
        view.Layout(Console.Cells, {cursor.Row, cursor.Column}, rows, columns);
        view.Compose(Console.Cells, viewed);
        const auto at = view.TerminalPlace({cursor.Row, cursor.Column});
        ASSERT_TRUE(at) << name << " before key " << index;
        cursor.Row = at->Row;
        cursor.Column = at->Column;
        pair.Frame(viewed, cursor, name + " before key " + std::to_string(index));
      };
      std::string report;
      RunJoinkit(console, report);
      if (HasFailure()) return;
    }
  }
}

// The start-up queries fed to an emulator written elsewhere: it answers
// each one it knows (it has no XTVERSION), the answers decode as what was
// asked, and nothing of the queries shows on its screen.
TEST(AgainstLibvterm, AnswersTheStartUpQueries) {
  VTerm* vt = vterm_new(ScreenRows, ScreenColumns);
  vterm_set_utf8(vt, 1);
  std::string answers;
  vterm_output_set_callback(
      vt, [](const char* bytes, size_t size, void* user) { static_cast<std::string*>(user)->append(bytes, size); },
      &answers);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  const std::string queries = IdentityQueries();
  vterm_input_write(vt, queries.data(), queries.size());
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
  VTermScreenCell first;
  vterm_screen_get_cell(screen, VTermPos{0, 0}, &first);
  vterm_free(vt);
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(cursor.col, 0);
  EXPECT_EQ(first.chars[0], 0u);

  KeyDecoder decoder = KeyDecoderFor(CapsFor("xterm-256color"));
  decoder.Feed(answers);
  TerminalIdentity identity;
  std::vector<TerminalReply::Kind> kinds;
  for (DecodeStep step = decoder.Next(kPasteQuietMs); step.What != DecodeStep::Kind::Idle;
       step = decoder.Next(kPasteQuietMs)) {
    ASSERT_EQ(step.What, DecodeStep::Kind::Reply) << "an answer decoded as a key";
    kinds.push_back(step.Reply.What);
    if (step.Reply.What == TerminalReply::Kind::Mode) {
      EXPECT_EQ(step.Reply.Params.at(0), 2026);
    }
    identity.Absorb(step.Reply);
  }
  using Kind = TerminalReply::Kind;
  EXPECT_EQ(kinds,
            (std::vector<Kind>{Kind::SecondaryAttributes, Kind::Mode, Kind::CursorStyle, Kind::PrimaryAttributes}));
  EXPECT_TRUE(identity.Complete());
  // Its own cursor as it starts: a blinking block.
  EXPECT_EQ(identity.CursorStyle, 1);
}

// libvterm, an emulator written elsewhere, as the terminal of the built
// program on a pty: it answers the program's queries (it is in no table:
// its answer to the mouse's mode decides), and a click on it is the report
// it sends in the encoding the program's modes asked for, or nothing
// without one.
class VtermTerminal {
 public:
  explicit VtermTerminal(PtyProgram& program, int rows = ScreenRows, int columns = ScreenColumns)
      : program_(program), vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(
        vt_, [](const char* bytes, size_t size, void* user) { static_cast<std::string*>(user)->append(bytes, size); },
        &sent_);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
  }
  ~VtermTerminal() { vterm_free(vt_); }
  VtermTerminal(const VtermTerminal&) = delete;
  VtermTerminal& operator=(const VtermTerminal&) = delete;

  // Shows what the program writes and types back what libvterm sends,
  // until the program has been quiet for a while.
  void Settle() {
    for (;;) {
      SendBack();
      const std::string out = program_.Pty().Collect(150).Bytes;
      if (out.empty() && sent_.empty()) return;
      vterm_input_write(vt_, out.data(), out.size());
    }
  }
  // Where libvterm shows the text, as "x,y" for a key name; "" where not.
  std::string Find(const std::string& text) const {
    VTermScreen* screen = vterm_obtain_screen(vt_);
    for (int row = 0; row < rows_; ++row) {
      std::string line;
      for (int column = 0; column < columns_; ++column) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        line += cell.chars[0] > 0 && cell.chars[0] < 128 ? static_cast<char>(cell.chars[0]) : ' ';
      }
      if (const size_t at = line.find(text); at != std::string::npos)
        return std::to_string(at + 1) + "," + std::to_string(row + 1);
    }
    return "";
  }
  // A key name of a mouse run: "Click@x,y", "WheelUp@x,y", "WheelDown@x,y"
  // with the mouse, a single byte typed. Returns what libvterm sent.
  std::string Do(const std::string& name) {
    const size_t at = name.find('@');
    std::string report;
    if (at == std::string::npos) {
      program_.Pty().Send(name);
    } else {
      const int column = std::stoi(name.substr(at + 1));
      const int row = std::stoi(name.substr(name.find(',') + 1));
      const std::string what = name.substr(0, at);
      vterm_mouse_move(vt_, row - 1, column - 1, VTERM_MOD_NONE);
      const int button = what == "Click" ? 1 : what == "WheelUp" ? 4 : 5;
      vterm_mouse_button(vt_, button, true, VTERM_MOD_NONE);
      if (button == 1) vterm_mouse_button(vt_, button, false, VTERM_MOD_NONE);
      report = sent_;
    }
    Settle();
    return report;
  }

 private:
  void SendBack() {
    if (!sent_.empty()) program_.Pty().Send(sent_);
    sent_.clear();
  }

  PtyProgram& program_;
  VTerm* vt_;
  int rows_;
  int columns_;
  std::string sent_;
};

// A whole run by mouse, with the texts typed, writes what was clicked and
// typed; the mouse's modes go on once the terminal said it takes them, and
// are off again at the end.
TEST(AgainstLibvterm, AWholeRunByMouse) {
  PtyProgram program;
  ASSERT_TRUE(program.Start({JoinkitBinary(), "--mouse"}));
  VtermTerminal terminal(program);
  terminal.Settle();
  std::string reports;
  for (const std::string& name : MouseRunKeys()) reports += terminal.Do(name);
  EXPECT_EQ(program.Pty().Finish(3000), 0);
  EXPECT_NE(reports.find("\x1b[<0;40;12M"), std::string::npos) << "no SGR report was sent";
  const std::string& out = program.Pty().Output();
  for (int mode : {1000, 1006}) {
    EXPECT_TRUE(PrivateModeEverSet(out, mode)) << mode;
    EXPECT_EQ(PrivateModeAfter(out, mode), false) << mode << " left on";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(ReadFileBytes(program.Directory() + "/TAVIX.APP"), lines));
  const std::vector<std::string> expected = MouseRunApplication();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i != AppLine::Notice) {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
  }
}

// On a terminal smaller than the screen a click lands on the screen cell
// that the view shows where it was clicked: found by what libvterm shows.
TEST(AgainstLibvterm, AClickThroughTheViewOfASmallerTerminal) {
  PtyOptions options;
  options.Columns = 60;
  options.Rows = 18;
  PtyProgram program(options);
  ASSERT_TRUE(program.Start({JoinkitBinary(), "--mouse"}));
  VtermTerminal terminal(program, options.Rows, options.Columns);
  terminal.Settle();
  terminal.Do("Click@1,1");
  const std::string street = terminal.Find("Street Address");
  ASSERT_NE(street, "") << "the form's second row is not in the view";
  EXPECT_NE(street, "4,12") << "the view shows the row where the screen has it: nothing to map";
  terminal.Do("Click@" + street);
  for (const char* key : {"E", "l", "m"}) terminal.Do(key);
  const std::string proceed = terminal.Find("Continue");
  ASSERT_NE(proceed, "");
  terminal.Do("Click@" + proceed);
  for (const char* key : {"\x1b", "\x1b", "n", "n", "n", "n", "\r"}) terminal.Do(key);
  EXPECT_EQ(program.Pty().Finish(3000), 0);
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(ReadFileBytes(program.Directory() + "/TAVIX.APP"), lines));
  ASSERT_GT(lines.size(), AppLine::StreetAddress);
  EXPECT_EQ(lines[AppLine::StreetAddress], "Address      - Elm");
}

// Without --mouse no mouse mode is set at any point. This libvterm reports
// clicks in the X10 form even so: the program takes them for nothing, and
// the keys alone make the run, which touches no field.
TEST(AgainstLibvterm, WithoutTheOptionNoMouseModeIsEverSetAndClicksDoNothing) {
  PtyProgram program;
  ASSERT_TRUE(program.Start());
  VtermTerminal terminal(program);
  terminal.Settle();
  // The BBS name is edited while clicks come: none is typed into it.
  for (const char* step : {"Click@40,12", "\r", "Click@10,11", "WheelDown@10,11", "\x1b", "\r", "Click@30,9",
                           "Click@40,3", "\r", "\x1b", "Click@30,8", "\x1b", "n", "n", "n", "Click@52,13", "n",
                           "Click@1,1", "\r"})
    terminal.Do(step);
  EXPECT_EQ(program.Pty().Finish(3000), 0);
  for (int mode : {9, 1000, 1002, 1003, 1005, 1006, 1015})
    EXPECT_FALSE(PrivateModeEverSet(program.Pty().Output(), mode)) << mode;
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(ReadFileBytes(program.Directory() + "/TAVIX.APP"), lines));
  const std::vector<std::string> expected = UntouchedApplicationLines();
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i != AppLine::Notice) {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
  }
}

#else

// Keeps the suite visible as skipped in a build without libvterm, so that the missing check is not
// taken for a passed one.
TEST(AgainstLibvterm, NotBuilt) {
  GTEST_SKIP() << "libvterm was not found when the build was configured; install libvterm-dev and configure "
                  "again to check the frame writer against it";
}

#endif

}  // namespace
