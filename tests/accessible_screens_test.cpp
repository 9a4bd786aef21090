// Every screen of a whole run as a screen reader and a monochrome terminal
// meet it: the distinctions the colours make must survive the monochrome
// look, on a terminal with dim and on one without.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/mailer_list.h"
#include "app/program.h"
#include "app/row_form.h"
#include "console/headless.h"
#include "console/key_names.h"
#include "support/screen_helpers.h"
#include "support/terminal_caps_for.h"
#include "support/terminal_emulator.h"
#include "terminal/output/frame_writer.h"

namespace {

enum class Kind { Resume, About, Form, FormEdit, ColorPrompt, Mailer, Entry, Question, Closing };

// One screen of the tour: the key pressed on it and what it shows.
struct Stop {
  const char* Key;
  Kind What;
  const char* Name;
  int Row = 0;  // the form's or list's highlighted row, the question's screen row
  // Where a screen reader finds the focus.
  int FocusColumn = 0, FocusRow = 0;
  bool CursorShows = false;  // the field editor's own cursor
};

// The run starts from a draft that an earlier run left. Resume pop-up:
// 10,9..70,15. Personal form: pop-up 2,9..78,19, rows from screen row 11.
// BBS form: 2,7..78,20, rows from 9. Mailer list: 20,2..60,24, rows from 4.
const std::vector<Stop> kTour = {
    // A cursor that shows stays where the screen left it: after the
    // answer's "Yes", after the prompt's "]".
    {"y", Kind::Resume, "resume pop-up", 14, 31, 14, true},
    {"Enter", Kind::About, "about page", 0, 21, 25, true},
    {"Down", Kind::Form, "Personal form, row 1", 1, 4, 11},
    {"Enter", Kind::Form, "Personal form, row 2", 2, 4, 12},
    {"A", Kind::FormEdit, "Personal form, editing row 2", 2, 27, 12, true},
    {"Ctrl-P", Kind::FormEdit, "Personal form, row 2 typed in", 2, 28, 12, true},
    {"Enter", Kind::ColorPrompt, "colour prompt over row 2", 2, 31, 14, true},
    {"Enter", Kind::FormEdit, "Personal form, row 2 with a colour code", 2, 33, 12, true},
    {"Up", Kind::Form, "Personal form, row 2 edited", 2, 4, 12},
    {"Up", Kind::Form, "Personal form, row 1 again", 1, 4, 11},
    {"Enter", Kind::Form, "Personal form, Continue", 7, 4, 17},
    {"Up", Kind::Form, "BBS form, row 1", 1, 4, 9},
    {"Down", Kind::Form, "BBS form, Continue", 10, 4, 18},
    {"Esc", Kind::Form, "BBS form, row 1 again", 1, 4, 9},
    {"Down", Kind::Mailer, "mailer list, row 1", 1, 22, 4},
    {"Up", Kind::Mailer, "mailer list, row 2", 2, 22, 5},
    {"Up", Kind::Mailer, "mailer list, row 1 again", 1, 22, 4},
    {"Enter", Kind::Mailer, "mailer list, Unlisted", 19, 22, 22},
    {"x", Kind::Entry, "mailer entry pop-up, empty", 0, 14, 12, true},
    {"Enter", Kind::Entry, "mailer entry pop-up, typed in", 0, 15, 12, true},
    {"n", Kind::Question, "question 1", 16, 1, 16},
    {"n", Kind::Question, "question 2", 15, 1, 15},
    {"y", Kind::Question, "question 3", 20, 1, 20},
    {"a", Kind::Entry, "sub-domain pop-up, empty", 0, 14, 12, true},
    {"Enter", Kind::Entry, "sub-domain pop-up, typed in", 0, 15, 12, true},
    {"n", Kind::Question, "question 4", 13, 1, 13},
    {"Enter", Kind::Closing, "closing page", 0, 1, 25},
};

std::vector<std::string> TourKeys() {
  std::vector<std::string> keys;
  for (const Stop& stop : kTour) keys.emplace_back(stop.Key);
  return keys;
}

using Snapshot = std::array<ScreenCell, ScreenCellCount>;

Snapshot TakeSnapshot() {
  Snapshot cells;
  std::copy(std::begin(Console.Cells), std::end(Console.Cells), cells.begin());
  return cells;
}

// Runs the tour and hands each screen to `look` with the screen before it.
template <typename Look>
void RunTour(Look look) {
  ScratchDirectory dir;
  JoinkitRun run;
  run.KeepsDraft = true;
  run.DraftFolder = dir.Path() + "/state/joinkit";
  {
    HeadlessConsole interrupted({"Enter", "Enter", "Z", "Enter", "Ctrl-C"});
    RunJoinkit(interrupted, run);
    ASSERT_EQ(run.Status, 255) << "the run that leaves a draft";
  }
  HeadlessConsole console(TourKeys());
  Snapshot before = TakeSnapshot();
  console.OnKeyRead = [&](size_t index) {
    if (::testing::Test::HasFailure() || index >= kTour.size()) return;
    const Snapshot now = TakeSnapshot();
    look(kTour[index], now, before);
    before = now;
  };
  RunJoinkit(console, run);
  ASSERT_EQ(run.Status, 0) << run.Report;
  EXPECT_EQ(console.KeysLeft(), 0u);
}

// ---- The cursor on the focus ----

// Hidden everywhere but in the field editor (and on the resume pop-up and
// the about page, which nothing has hidden it on yet), the cursor ends every
// frame on the focus; where it shows, it stays where the screen put it.
TEST(CursorOnTheFocus, EveryScreenOfAWholeRun) {
  const TerminalCaps caps = CapsFor("xterm-256color");
  FrameWriter writer(caps, ScreenColumns);
  TerminalEmulator terminal(caps.BackColorErase);
  RunTour([&](const Stop& stop, const Snapshot& screen, const Snapshot&) {
    terminal.Feed(writer.Frame(screen.data(), CursorViewOf(Console)));
    EXPECT_EQ(terminal.CursorVisible, stop.CursorShows) << stop.Name;
    EXPECT_EQ(terminal.Column, stop.FocusColumn) << stop.Name;
    EXPECT_EQ(terminal.Row, stop.FocusRow) << stop.Name;
  });
}

// ---- The monochrome look ----

// A cell as the distinctions see it: a blank shows only its background.
struct Seen {
  bool Blank = false;
  uint8_t Attr = 0;
  Pen Ink;  // the monochrome look the writer draws it with
};

class Looks {
 public:
  Looks(const TerminalCaps& caps, ColorMode mode) : caps_(caps), mode_(mode) {}
  Seen Of(ScreenCell cell) const {
    const char32_t shows = GlyphFor(cell.Ch, true, caps_).Shows;
    return {shows == U' ', cell.Attr, ShownPen(PenFor(cell.Attr, mode_), shows)};
  }
  // Without dim there are too few looks for every pair: a pop-up's cyan
  // frame may look like the dark grey shadow of the pop-up under it, and
  // an answer (light cyan) like its question (light red).
  bool MayLookAlike(uint8_t a, uint8_t b) const {
    const auto pair = [a, b](uint8_t x, uint8_t y) { return (a == x && b == y) || (a == y && b == x); };
    return mode_ == ColorMode::NoneWithoutDim && (pair(0x03, 0x08) || pair(0x0B, 0x0C));
  }

 private:
  const TerminalCaps& caps_;
  ColorMode mode_;
};

bool ColoursDiffer(const Seen& a, const Seen& b) {
  if (a.Blank || b.Blank) return (a.Attr & 0x70) != (b.Attr & 0x70);
  return a.Attr != b.Attr;
}

bool MonochromeDiffers(const Seen& a, const Seen& b) {
  if (a.Blank || b.Blank) return a.Ink.Reverse != b.Ink.Reverse;
  return !(a.Ink == b.Ink);
}

struct Area {
  std::vector<ScreenCell> Cells;
  void Add(const Snapshot& screen, int column, int row) {
    Cells.push_back(screen[static_cast<size_t>((row - 1) * ScreenColumns + column - 1)]);
  }
  void AddRun(const Snapshot& screen, int from, int to, int row) {
    for (int column = from; column <= to; ++column) Add(screen, column, row);
  }
  // The cells of the rows that show something, blanks left out.
  void AddText(const Snapshot& screen, int fromRow, int toRow) {
    for (int row = fromRow; row <= toRow; ++row)
      for (int column = 1; column <= ScreenColumns; ++column) {
        const ScreenCell cell = screen[static_cast<size_t>((row - 1) * ScreenColumns + column - 1)];
        if (cell.Ch != ' ') Cells.push_back(cell);
      }
  }
};

// A rectangle with its shadow's column and row, from a screen or a saved
// buffer: a pop-up and what it covers, cell for cell.
Area Rectangle(const Snapshot& screen, int left, int top, int right, int bottom) {
  Area area;
  for (int row = top; row <= bottom; ++row) area.AddRun(screen, left, right, row);
  return area;
}

Area Saved(const SaveBuffer& buffer) {
  Area area;
  for (int row = buffer[4001]; row <= buffer[4003]; ++row)
    for (int column = buffer[4000]; column <= buffer[4002]; ++column) {
      const size_t i = area.Cells.size() * 2;
      area.Cells.push_back({buffer[i], buffer[i + 1]});
    }
  return area;
}

// Every cell of one area against every cell of the other.
void ExpectApart(const Looks& looks, const char* what, const Area& a, const Area& b, const std::string& where) {
  std::set<std::pair<bool, uint8_t>> seenA, seenB;
  for (ScreenCell cell : a.Cells) seenA.insert({looks.Of(cell).Blank, cell.Attr});
  for (ScreenCell cell : b.Cells) seenB.insert({looks.Of(cell).Blank, cell.Attr});
  ASSERT_FALSE(seenA.empty() || seenB.empty()) << where << ": " << what << " has an empty side";
  for (auto [blankA, attrA] : seenA)
    for (auto [blankB, attrB] : seenB) {
      const Seen x{blankA, attrA, looks.Of({static_cast<uint8_t>(blankA ? ' ' : 'x'), attrA}).Ink};
      const Seen y{blankB, attrB, looks.Of({static_cast<uint8_t>(blankB ? ' ' : 'x'), attrB}).Ink};
      if (!ColoursDiffer(x, y) || looks.MayLookAlike(attrA, attrB)) continue;
      EXPECT_TRUE(MonochromeDiffers(x, y)) << where << ": " << what << ", attributes " << std::hex << int(attrA)
                                             << (blankA ? " (blank)" : "") << " and " << int(attrB)
                                             << (blankB ? " (blank)" : "") << " look the same";
    }
}

// Cell for cell: a pop-up and its shadow against the screen under them.
void ExpectApartInPlace(const Looks& looks, const char* what, const Area& shown, const Area& covered,
                        const std::string& where) {
  ASSERT_EQ(shown.Cells.size(), covered.Cells.size()) << where;
  int differing = 0;
  for (size_t i = 0; i < shown.Cells.size(); ++i) {
    const Seen x = looks.Of(shown.Cells[i]), y = looks.Of(covered.Cells[i]);
    if (!ColoursDiffer(x, y)) continue;
    ++differing;
    if (looks.MayLookAlike(x.Attr, y.Attr)) continue;
    EXPECT_TRUE(MonochromeDiffers(x, y)) << where << ": " << what << ", cell " << i << ": attributes " << std::hex
                                         << int(x.Attr) << " and " << int(y.Attr) << " look the same";
  }
  EXPECT_GT(differing, 0) << where << ": " << what << " shows no colour difference to keep";
}

// A pop-up (left..right, top..bottom) and its shadow's column and row
// against what it covers.
void ExpectPopupApart(const Looks& looks, const Snapshot& screen, int left, int top, int right, int bottom,
                      const Area& covered, const std::string& where) {
  ExpectApartInPlace(looks, "the pop-up against what it covers", Rectangle(screen, left, top, right + 1, bottom + 1),
                     covered, where);
}

constexpr int kLabelFrom = 4, kLabelTo = 25, kFieldFrom = 27, kFieldTo = 76;

struct FormShape {
  int Top, Bottom, Rows;
};
FormShape FormOf(const std::string& name) {
  return name.rfind("BBS", 0) == 0 ? FormShape{7, 20, 10} : FormShape{9, 19, 7};
}

// The banner's shadow against the backdrop beside it (column 80, and the
// unshaded first cell of row 6).
void ExpectBannerShadow(const Looks& looks, const Snapshot& screen, const std::string& where) {
  Area shadow, backdrop;
  for (int row = 2; row <= 5; ++row) shadow.Add(screen, 79, row);
  shadow.AddRun(screen, 2, 79, 6);
  for (int row = 2; row <= 6; ++row) backdrop.Add(screen, 80, row);
  backdrop.Add(screen, 1, 6);
  ExpectApart(looks, "the banner's shadow against the backdrop", shadow, backdrop, where);
}

void ExpectDistinctions(const Looks& looks, const Stop& stop, const Snapshot& screen, const Snapshot& before,
                        const std::string& where) {
  switch (stop.What) {
    case Kind::Resume: {
      Area prompt, text;
      prompt.AddRun(screen, 13, 30, stop.Row);
      text.AddText(screen, 11, 12);
      ExpectApart(looks, "the question against the pop-up's text", prompt, text, where);
      ExpectPopupApart(looks, screen, 10, 9, 70, 15, Saved(InputBuffer), where);
      break;
    }
    case Kind::About:
    case Kind::Closing: {
      Area prompt, text;
      prompt.AddRun(screen, 1, 20, 25);
      text.AddText(screen, 1, 24);
      ExpectApart(looks, "the prompt against the page", prompt, text, where);
      break;
    }
    case Kind::Form:
    case Kind::FormEdit: {
      const FormShape form = FormOf(stop.Name);
      const int barRow = form.Top + 1 + stop.Row;
      Area rows, bar, help;
      for (int r = 1; r <= form.Rows; ++r)
        if (form.Top + 1 + r != barRow) rows.AddRun(screen, kLabelFrom, kLabelTo, form.Top + 1 + r);
      bar.AddRun(screen, kLabelFrom, kLabelTo, barRow);
      help.AddText(screen, 25, 25);
      if (stop.What == Kind::Form) {
        ExpectApart(looks, "the bar against the other rows", bar, rows, where);
      } else {
        Area field;
        field.AddRun(screen, kFieldFrom, kFieldTo, barRow);
        ExpectApart(looks, "the field being edited against its label", field, bar, where);
      }
      ExpectApart(looks, "the help line against the labels", help, rows, where);
      ExpectPopupApart(looks, screen, 2, form.Top, 78, form.Bottom, Saved(FormBuffer), where);
      ExpectBannerShadow(looks, screen, where);
      break;
    }
    case Kind::ColorPrompt: {
      Area field, label;
      field.AddRun(screen, 31, 33, 14);
      label.AddRun(screen, 30, 44, 13);
      label.Add(screen, 30, 14);
      ExpectApart(looks, "the field being edited against its label", field, label, where);
      ExpectPopupApart(looks, screen, 28, 11, 52, 15, Rectangle(before, 28, 11, 53, 16), where);
      break;
    }
    case Kind::Mailer: {
      Area rows, bar;
      for (int r = 1; r <= 19; ++r) (r == stop.Row ? bar : rows).AddRun(screen, 22, 49, 3 + r);
      ExpectApart(looks, "the bar against the other rows", bar, rows, where);
      ExpectPopupApart(looks, screen, 20, 2, 60, 24, Saved(ListBuffer), where);
      break;
    }
    case Kind::Entry: {
      Area field, label;
      field.AddRun(screen, 14, 68, 12);
      label.AddRun(screen, 12, 12, 12);
      ExpectApart(looks, "the field being edited against its prompt", field, label, where);
      ExpectPopupApart(looks, screen, 10, 10, 70, 14, Saved(InputBuffer), where);
      break;
    }
    case Kind::Question: {
      Area prompt, text;
      for (int column = 1; column <= ScreenColumns; ++column)
        if (screen[static_cast<size_t>((stop.Row - 1) * ScreenColumns + column - 1)].Ch != ' ')
          prompt.Add(screen, column, stop.Row);
      text.AddText(screen, 7, stop.Row - 1);
      ExpectApart(looks, "the question against the page", prompt, text, where);
      // The answer, the word after the question's "?".
      Area question, answer;
      bool asked = false;
      for (ScreenCell cell : prompt.Cells) {
        (asked ? answer : question).Cells.push_back(cell);
        asked = asked || cell.Ch == '?';
      }
      ExpectApart(looks, "the answer against its question", answer, question, where);
      break;
    }
  }
}

// The terminal, fed by the frame writer, shows every cell in the look the
// distinctions were checked on.
void ExpectTerminalShows(const TerminalEmulator& terminal, const Looks& looks, const Snapshot& screen,
                         const TerminalCaps& caps, const std::string& where) {
  ASSERT_EQ(terminal.Unknown, "") << where;
  for (int i = 0; i < ScreenCellCount; ++i) {
    const ScreenCell cell = screen[static_cast<size_t>(i)];
    const TerminalEmulator::Cell& shown = terminal.Cells[i / ScreenColumns][i % ScreenColumns];
    ASSERT_TRUE(LooksTheSame(shown, GlyphFor(cell.Ch, true, caps).Shows, looks.Of(cell).Ink))
        << where << ": cell " << i % ScreenColumns + 1 << "," << i / ScreenColumns + 1;
  }
}

TEST(MonochromeLook, EveryScreenKeepsWhatTheColoursTellApart) {
  const struct {
    const char* Term;
    bool NoColor;
  } terminals[] = {{"xterm-256color", true}, {"vt100", false}};
  for (const auto& t : terminals) {
    const TerminalCaps caps = CapsFor(t.Term);
    const ColorMode mode = ColorModeFor(caps, t.NoColor);
    ASSERT_TRUE(mode == ColorMode::None || mode == ColorMode::NoneWithoutDim) << t.Term;
    const Looks looks(caps, mode);
    WriterOptions options;
    options.NoColor = t.NoColor;
    FrameWriter writer(caps, ScreenColumns, options);
    TerminalEmulator terminal(caps.BackColorErase);
    // Erased cells with the pen's underline would draw lines across blanks.
    terminal.ErasesWithAttributes = true;
    RunTour([&](const Stop& stop, const Snapshot& screen, const Snapshot& before) {
      const std::string where = std::string(t.Term) + (t.NoColor ? " with NO_COLOR" : "") + ", " + stop.Name;
      terminal.Feed(writer.Frame(screen.data(), CursorView{1, 1, true, false}));
      ExpectTerminalShows(terminal, looks, screen, caps, where);
      ExpectDistinctions(looks, stop, screen, before, where);
    });
  }
}

}  // namespace
