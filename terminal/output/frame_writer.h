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
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/console.h"
#include "terminal/output/cursor_look.h"
#include "terminal/output/frame_prices.h"
#include "terminal/terminal_caps.h"

// None: no colours, the monochrome look; NoneWithoutDim: the same on a
// terminal that cannot show faint text.
enum class ColorMode { None, NoneWithoutDim, Eight, Sixteen, Palette256 };

// How an attribute looks on this terminal. Colours are terminal colour
// numbers, -1 the terminal's default.
struct Pen {
  int Fg = -1;
  int Bg = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  bool Dim = false;
  bool Underline = false;
  bool operator==(const Pen&) const = default;
};

// noColor: the user asked for no colours (NO_COLOR), whatever the terminal has.
ColorMode ColorModeFor(const TerminalCaps& caps, bool noColor = false);
Pen PenFor(uint8_t attr, ColorMode mode);
// The pen a cell showing `shows` is drawn with: underline marks text only,
// so a blank of an underlined attribute is a plain blank.
Pen ShownPen(Pen pen, char32_t shows);

// What the terminal shows for a cell's character and the bytes that make it
// show that. A Unicode terminal gets the code page 437 glyph in UTF-8;
// otherwise 7-bit bytes only: the terminal's line-drawing set (acsc) where
// it has the shape, an ASCII look-alike for the rest.
struct TerminalGlyph {
  std::string Bytes;
  char32_t Shows = 0;     // what appears, as Unicode
  bool LineSet = false;   // sent between smacs and rmacs
};
TerminalGlyph GlyphFor(uint8_t code, bool unicode, const TerminalCaps& caps);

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

// What terminfo cannot tell about the terminal.
struct WriterOptions {
  bool Unicode = true;  // the locale's codeset is UTF-8
  // rep as terminfo has it; many terminals repeat only an ASCII glyph and
  // some multiplexers none at all, whatever TERM says.
  enum class Repeats { Any, Ascii, None } Repeat = Repeats::Any;
  // The cursor shape through DECSCUSR (CSI Ps SP q) where terminfo has no
  // Ss but the terminal is known to obey it.
  bool Decscusr = false;
  // Each frame between the begin and end of synchronized output (private
  // mode 2026), so that the terminal never shows it half drawn.
  bool Synchronized = false;
  // REP carries on past the last column into the next row, as the
  // terminal's own printing does with am and xenl (some terminals that
  // repeat stop at the margin instead).
  bool RepeatWraps = false;
  // The terminal erases in its default background whatever terminfo's bce
  // says (screen unless told otherwise).
  bool NoBackColorErase = false;
  // The monochrome look although the terminal has colours (NO_COLOR).
  bool NoColor = false;
};

class FrameWriter {
 public:
  FrameWriter(const TerminalCaps& caps, int terminalColumns, WriterOptions options = {});

  // The terminal's contents are unknown (start, resize, resume, notice): the
  // next frame clears it and draws everything.
  void Invalidate();
  // The terminal's size: frames fill as much of it as the screen has, from
  // its top left; a smaller one shows the cells a view has put there.
  void SetTerminalSize(int columns, int rows);
  // New options mid-run, once the terminal has said who it is. What the
  // terminal shows stays valid unless the glyphs change or it was sent
  // repeats (or erases) it turns out not to do; then the next frame draws
  // everything. True when a frame of the same cells would send something
  // now (that, or the cursor shape to send another way): draw one soon.
  bool SetOptions(const WriterOptions& options);
  // The bytes that bring the terminal from what it shows to this frame.
  std::string Frame(const ScreenCell* cells, const CursorView& cursor);

 private:
  struct Look {
    char32_t Shows = 0;  // 0: unknown
    uint8_t Code = 0;    // a code that shows it, for rewriting
    Pen Ink;
  };
  struct Position {
    int Row = 0;  // 0: unknown
    int Column = 0;
    // Just past the last column with the wrap still to come (am and xenl):
    // the next glyph lands at the start of the next row.
    bool Pending = false;
  };
  enum class Shape { Normal, Insert };

  Look LookOf(ScreenCell cell) const {
    const char32_t shows = glyphs_[cell.Ch].Shows;
    return {shows, cell.Ch, ShownPen(pens_[cell.Attr], shows)};
  }
  // Cells that look alike: a blank shows nothing but its background (and an
  // underline, which only a rewrite with the pen in force would give it).
  static bool Same(const Look& a, const Look& b) {
    if (a.Shows != b.Shows) return false;
    if (a.Shows == U' ' && !a.Ink.Reverse && !b.Ink.Reverse)
      return a.Ink.Bg == b.Ink.Bg && a.Ink.Underline == b.Ink.Underline;
    return a.Ink == b.Ink;
  }
  std::string PenChange(const Pen& to) const;
  std::string PenChange(const Pen& from, bool known, const Pen& to) const;
  void SetPen(std::string& out, const Pen& to);
  void SetLineSet(std::string& out, bool on);
  Pen BlankPen(const Pen& wanted) const;
  bool CanErase(const Pen& wanted) const;
  std::string Move(Position from, Position to, bool printing = true) const;
  std::string Horizontal(int row, int from, int to) const;
  std::string Step(int row, int from, int to) const;
  std::string TabMove(int row, int from, int to, size_t within) const;
  size_t RewritePrice(int row, int from, int to, size_t within) const;
  std::string Rewrite(int row, int from, int to) const;
  std::string RunBytes(const TerminalGlyph& glyph, int length) const;
  int NextChanged(int row, int after) const;

  struct Run {
    int Index = 0;  // of its first cell
    int Row = 0, Column = 0;
    int Length = 0;
    Look Wanted;
  };
  // Each step of drawing a run; the answers that are ints are the index of
  // the cell after what was drawn.
  int DrawRun(std::string& out, int index);
  Run RunAt(int index) const;
  bool Unwritable(const Run& run) const;
  Pen RunPen(const Run& run) const;
  int EraseRun(std::string& out, const Run& run, const Pen& ink);
  void WrapRun(Run& run) const;
  int LeadingBlanks(const Run& run, const Pen& ink) const;
  int WriteRun(std::string& out, const Run& run, const Pen& ink);
  void AfterWrite(int row, int next);
  void UpdateCursor(std::string& out, const CursorView& cursor);
  bool Repeatable(const TerminalGlyph& glyph) const;

  // What the writer knows of the terminal, so that a way of drawing can be
  // tried and taken back.
  struct Saved {
    std::array<Look, ScreenCellCount> Shown;
    bool PenKnown;
    Pen Ink;
    std::optional<bool> LineSet;
    Position At;
    std::optional<bool> CursorVisible;
    std::optional<Shape> CursorShape;
    int Changes;
  };
  void Save(Saved& into) const;
  void Restore(const Saved& from);
  void ClearScreen(std::string& out, const ScreenCell* cells);
  std::string Body(const CursorView& cursor);
  // Draws what changed from the index on to the end of its row (a repeat
  // may go on into later rows); the answer is where to go on from.
  int DrawRow(std::string& out, int index);
  // The same, trying a sideways shift of part of the row first.
  int DrawRowShifting(std::string& out, int row, const CursorView& cursor);
  // Text between From and To (columns) moved By right if By > 0.
  struct Shift {
    int From = 0, To = 0, By = 0;
  };
  Shift FindShift(int row) const;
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
  ColorMode mode_;
  int terminalColumns_;
  // The part of the terminal drawn on: the cells from the top left.
  int columns_ = ScreenColumns;
  int rows_ = ScreenRows;
  bool unicode_;
  WriterOptions::Repeats repeat_;
  bool repeatAny_ = false;  // rep's first parameter is just the glyph itself
  CursorLook cursorLook_;
  bool synchronized_ = false;
  bool repeatWraps_ = false;
  bool bce_ = false;  // erasing paints the pen's background
  // What the terminal was trusted with since it was last cleared.
  bool repeated_ = false, repeatedOther_ = false, repeatedAcross_ = false;
  int changes_ = 0;  // runs drawn or erased in this frame
  std::array<TerminalGlyph, 256> glyphs_;
  std::array<Pen, 256> pens_;
  std::array<Look, ScreenCellCount> shown_;
  std::array<Look, ScreenCellCount> wanted_;  // the frame being drawn
  bool clearFirst_ = true;
  bool penKnown_ = false;
  Pen pen_;
  // Nothing while unknown.
  std::optional<bool> lineSet_;
  Position at_;
  std::optional<bool> cursorVisible_;
  std::optional<Shape> cursorShape_;
};
