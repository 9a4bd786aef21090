// The frame writer turns the cell screen into terminal bytes: it remembers
// what the terminal shows, its pen and its cursor across frames, and sends
// only the changes by the cheapest moves, erases and repeats the terminal
// offers.
//
// Its words:
//   pen     the attributes the terminal writes and erases with (colours,
//           bold, blink, reverse), as SGR sets them;
//   look    what a cell looks like: the glyph it shows and its pen; two
//           blanks look the same whenever their backgrounds do;
//   shows   what the terminal displays, as Unicode: what the writer knows
//           the terminal has on each cell (0 where it does not know);
//   run     cells next to each other in a row that should get the same
//           look and do not have it yet, drawn or erased in one go;
//   price   the length of a way of doing something, known before its bytes
//           are built (see frame_prices.h).
//
// Its parts know nothing of it: the pen and its SGR bytes (pen.h), the
// glyphs (glyphs.h) and the cursor's moves (cursor_moves.h), which reach
// what the writer knows of the screen only through Rewriting. The writer
// keeps the diff, the runs, the erases, the shifts and the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "terminal/output/cursor_look.h"
#include "terminal/output/cursor_moves.h"
#include "terminal/output/frame_prices.h"
#include "terminal/output/glyphs.h"
#include "terminal/output/pen.h"
#include "terminal/terminal_caps.h"

// Where the frame leaves the cursor, shown or hidden.
struct CursorView {
  int Column = 1;  // screen coordinates
  int Row = 1;
  bool Hidden = false;
  bool Insert = false;
};
// The console's cursor on the screen: its place (kept on the screen when a
// write to the bottom-right cell has left it past the edge) and its shape.
CursorView CursorViewOf(const ConsoleRecord& console);

// What the capabilities cannot tell: the rest of what the terminal was seen
// to do is written into them (terminal_identity.h: PatchedCaps) and the
// writer reads it there: the cursor shape (Ss, Se), erasing in the pen's
// background (bce), synchronized output (Sync) and repeats at all (rep).
struct WriterOptions {
  bool Unicode = true;  // the locale's codeset is UTF-8
  // rep as terminfo has it; many terminals repeat only an ASCII glyph and
  // some multiplexers none at all, whatever TERM says.
  enum class Repeats { Any, Ascii, None } Repeat = Repeats::Any;
  // REP carries on past the last column into the next row, as the
  // terminal's own printing does with am and xenl (some terminals that
  // repeat stop at the margin instead).
  bool RepeatWraps = false;
  // The monochrome look although the terminal has colours (NO_COLOR).
  bool NoColor = false;
  // The terminal draws frame, shade and block glyphs two cells wide (set to
  // show ambiguous-width characters wide): they get one-cell stand-ins.
  bool WideBoxGlyphs = false;
};

// What the frame writer keeps of a cell, of the terminal and of a trial.
namespace frame_writing {
struct Look {
  char32_t Shows = 0;  // 0: unknown
  uint8_t Code = 0;    // a code that shows it, for rewriting
  ::Pen Pen;
};
enum class Shape { Normal, Insert };
// Everything drawing changes of what the writer knows of the terminal but
// the cells it shows, in one place: a new field goes here, and every trial
// saves and restores it with the rest.
struct KnownState {
  bool PenKnown = false;
  ::Pen Pen;
  std::optional<bool> LineSet;  // nothing while unknown
  bool AsciiSet = false;        // sgr0 has chosen the ASCII character set
  CursorPosition At;
  std::optional<bool> CursorVisible;
  std::optional<Shape> CursorShape;
  int Changes = 0;  // runs drawn or erased in this frame
  // What the terminal was trusted with since it was last cleared.
  bool Repeated = false, RepeatedOther = false, RepeatedAcross = false;
};
struct Known : KnownState {
  std::array<Look, ScreenCellCount> Shown{};  // what the terminal shows
};
// A way of drawing, tried and taken back: the state, and the cells from
// From to To that the way can change, no more (a row's trial copies its
// row, not the screen).
struct Trial {
  KnownState State;
  int From = 0;
  std::vector<Look> Cells;
};
struct Run {
  int Index = 0;  // of its first cell
  int Row = 0, Column = 0;
  int Length = 0;
  Look Wanted;
};
// Text between From and To (columns) moved By right if By > 0.
struct Shift {
  int From = 0, To = 0, By = 0;
};
}  // namespace frame_writing

class FrameWriter : private Rewriting {
 public:
  FrameWriter(const TerminalCaps& caps, int terminalColumns, WriterOptions options = {});

  // The terminal's contents are unknown (start, resize, resume, notice): the
  // next frame clears it and draws everything.
  void Invalidate();
  // The terminal's size: frames fill as much of it as the screen has, from
  // its top left; a smaller one shows the cells a view has put there.
  void SetTerminalSize(int columns, int rows);
  // New options mid-run, once the terminal has said who it is, and the
  // capabilities (given at construction) patched by what it said. What the
  // terminal shows stays valid unless the glyphs change or it was sent
  // repeats (or erases) it turns out not to do; then the next frame draws
  // everything. True when a frame of the same cells would send something
  // now (that, or the cursor shape to send another way): draw one soon.
  bool SetOptions(const WriterOptions& options);
  // The bytes that bring the terminal from what it shows to this frame.
  // changed: the rows whose cells may differ from the last frame's (the
  // console's ChangedRows); the others are taken to be as they were, and
  // neither their looks nor the terminal's cells there are gone over again.
  std::string Frame(const ScreenCell* cells, const CursorView& cursor, RowSet changed = kAllRows);

 private:
  using Look = frame_writing::Look;
  using Shape = frame_writing::Shape;
  using Known = frame_writing::Known;
  using Trial = frame_writing::Trial;
  using Run = frame_writing::Run;
  using Shift = frame_writing::Shift;
  void Save(Trial& into, int from, int to) const;
  void Restore(const Trial& from);

  Look LookOf(ScreenCell cell) const {
    const char32_t shows = glyphs_[cell.Ch].Shows;
    return {shows, cell.Ch, ShownPen(pens_[cell.Attr], shows)};
  }
  // Cells that look alike: a blank shows nothing but its background (and an
  // underline, which only a rewrite with the pen in force would give it).
  static bool Same(const Look& a, const Look& b) {
    if (a.Shows != b.Shows) return false;
    if (a.Shows == U' ' && !a.Pen.Reverse && !b.Pen.Reverse)
      return a.Pen.Bg == b.Pen.Bg && a.Pen.Underline == b.Pen.Underline;
    return a.Pen == b.Pen;
  }
  std::string PenBytes(const Pen& to) const {
    return ChangePen(prices_, known_.Pen, known_.PenKnown, to, AsciiSet()).Bytes;
  }
  // A Unicode terminal is only ever sent sgr0's choice of the ASCII set.
  bool AsciiSet() const { return unicode_ && known_.AsciiSet; }
  std::string Move(CursorPosition from, CursorPosition to, bool printing = true) const {
    return moves_.Move(from, to, printing, *this);
  }
  // Rewriting: the cells already shown, written again with the pen and set
  // in force.
  size_t Price(int row, int from, int to, size_t within) const override;
  std::string Bytes(int row, int from, int to) const override;

  void SetPen(std::string& out, const Pen& to);
  void AfterReset(const PenChange& change);
  void SetLineSet(std::string& out, bool on);
  Pen BlankPen(const Pen& wanted) const;
  bool CanErase(const Pen& wanted) const;
  std::string RunBytes(const TerminalGlyph& glyph, int length) const;
  size_t RunPrice(const TerminalGlyph& glyph, int length) const;
  int NextChanged(int row, int after) const;

  // Each step of drawing a run; the answers that are ints are the index of
  // the cell after what was drawn.
  int DrawRun(std::string& out, int index);
  Run RunAt(int index) const;
  bool Unwritable(const Run& run) const;
  Pen RunPen(const Run& run) const;
  int EraseRun(std::string& out, const Run& run, const Pen& pen);
  void WrapRun(Run& run) const;
  int LeadingBlanks(const Run& run, const Pen& pen) const;
  int WriteRun(std::string& out, const Run& run, const Pen& pen);
  void AfterWrite(int row, int next);
  void UpdateCursor(std::string& out, const CursorView& cursor);
  bool Repeatable(const TerminalGlyph& glyph) const;

  bool ClearingMayPay() const;
  std::string KeptOrCleared(const ScreenCell* cells, const CursorView& cursor);
  void ClearScreen(std::string& out, const ScreenCell* cells);
  std::string Body(const CursorView& cursor);
  // Draws what changed from the index on to the end of its row (a repeat
  // may go on into later rows); the answer is where to go on from.
  int DrawRow(std::string& out, int index);
  // The same, trying a sideways shift of part of the row first.
  int DrawRowShifting(std::string& out, int row, const CursorView& cursor);
  CursorPosition AfterRow(int row, const CursorView& cursor) const;
  Shift FindShift(int row) const;
  void ShiftRow(std::string& out, int row, const Shift& shift, bool both);
  Look InsertedBlank() const;
  void ShiftCells(std::string& out, int row, int column, int by);

  // Cells by index, rows and columns from 1.
  static constexpr int CellIndex(int row, int column) { return (row - 1) * ScreenColumns + (column - 1); }
  static constexpr int RowOf(int index) { return index / ScreenColumns + 1; }
  static constexpr int ColumnOf(int index) { return index % ScreenColumns + 1; }
  // The cells drawn on: the index past the last row's, and whether a cell
  // lies within the columns.
  int AreaEnd() const { return rows_ * ScreenColumns; }
  bool InArea(int index) const { return ColumnOf(index) <= columns_; }

  const TerminalCaps& caps_;
  FramePrices prices_;
  CursorMoves moves_;
  ColorMode mode_;
  int terminalColumns_;
  // The part of the terminal drawn on: the cells from the top left.
  int columns_ = ScreenColumns;
  int rows_ = ScreenRows;
  bool unicode_;
  bool wideBoxes_ = false;  // frame, shade and block glyphs as ASCII stand-ins
  WriterOptions::Repeats repeat_;
  bool repeatAny_ = false;  // rep's first parameter is just the glyph itself
  CursorLook cursorLook_;
  // Each frame between the begin and end of synchronized output, so that
  // the terminal never shows it half drawn; empty without Sync.
  std::string syncBegin_, syncEnd_;
  bool repeatWraps_ = false;
  bool bce_ = false;  // erasing paints the pen's background
  std::array<TerminalGlyph, 256> glyphs_;
  std::array<Pen, 256> pens_;
  std::array<Look, ScreenCellCount> wanted_;  // the frame being drawn
  // Rows whose wanted looks are to be worked out again whatever changed
  // (the glyphs or the pens are new); the rows this frame goes over; and
  // those the last one left not showing what they should.
  RowSet stale_ = kAllRows;
  RowSet examined_ = kAllRows;
  RowSet unfinished_ = kAllRows;
  bool Examined(int row) const { return (examined_ >> (row - 1)) & 1; }
  RowSet Unfinished() const;
  bool clearFirst_ = true;
  Known known_;
  // The trials' copies, kept for their room: a row's, and the screen's
  // (drawn over or cleared), within which rows are tried.
  Trial rowBefore_, rowBest_, screenBefore_, screenKept_;
};
