// Enough of an ANSI terminal to check the frame writer: cursor motion, tabs
// (stops every 8 columns), erase (in the pen's background where the entry
// has bce), insert and delete of cells, SGR, repeat (wrapping as printing
// does, or ignored), the DEC line-drawing set, device control strings
// (shown as nothing), private modes (synchronized output does
// nothing here), cursor shapes; 80 columns with xterm's delayed wrap.
// Free of GoogleTest, so that the fuzz targets can play the terminal too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "terminal/output/frame_writer.h"

class TerminalEmulator {
 public:
  // acsc: the entry's line-drawing pairs, for terminals whose alternate set
  // puts a shape at another byte than its name (rxvt's arrows); without it
  // each byte shows the shape it names.
  explicit TerminalEmulator(bool backColorErase = true, std::string_view acsc = {});
  struct Cell {
    char32_t Glyph = U' ';
    Pen Ink;
  };
  Cell Cells[ScreenRows][ScreenColumns];
  int Row = 1, Column = 1;
  bool CursorVisible = true;
  int CursorStyle = 0;  // DECSCUSR
  std::string Unknown;  // sequences the emulator does not know
  // REP does nothing, as in a terminal that takes it and ignores it (mosh).
  bool IgnoresRepeat = false;
  // Erased and inserted cells take the pen's attributes (underline, dim,
  // blink, reverse, bold) besides its background, as kitty's do: nothing
  // says what an erase in a pen with attributes gives.
  bool ErasesWithAttributes = false;
  // Box drawing, block and shade glyphs take two cells, as in a terminal
  // set to show ambiguous-width characters wide; the second one shows a
  // blank.
  bool WideBoxGlyphs = false;

  void Feed(std::string_view bytes);
  // What a writer that takes over from here has to know besides the cells.
  const Pen& CurrentPen() const { return pen_; }
  bool WrapPending() const { return wrapPending_; }

 private:
  bool bce_;
  Pen pen_;
  char32_t last_ = U' ';
  bool wrapPending_ = false;
  char sets_[2] = {'B', 'B'};  // G0, G1
  int shifted_ = 0;            // SO selects G1
  bool fontLineSet_ = false;   // SGR 11 or 12 (the SCO console's) selects the line-drawing set, 10 leaves it
  char32_t lineSet_[128];      // what each byte shows in the line-drawing set

  Cell Erased() const;
  void Clamp();
  void Put(char32_t ch);
  void Control(unsigned char c);
  void Sgr(const std::vector<int>& p);
  size_t Escape(std::string_view b, size_t i);
};

// What the eye sees: a blank shows only its background (and an underline),
// whatever the pen's colour for glyphs; a blank of an underlined pen is
// wanted plain, as the writer draws it.
bool LooksTheSame(const TerminalEmulator::Cell& shown, char32_t glyph, const Pen& ink);
