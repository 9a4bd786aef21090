// Turns the cell screen into terminal bytes: remembers what the terminal
// shows, its pen and its cursor across frames, and sends only the changes by
// the cheapest moves the terminal offers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console.h"
#include "terminal_caps.h"

enum class ColorMode { None, Eight, Sixteen, Palette256 };

// How an attribute looks on this terminal. Colours are terminal colour
// numbers, -1 the terminal's default.
struct Pen {
  int Fg = -1;
  int Bg = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  bool operator==(const Pen&) const = default;
};

ColorMode ColorModeFor(const TerminalCaps& caps);
Pen PenFor(uint8_t attr, ColorMode mode);

struct CursorView {
  int Column = 1;  // screen coordinates
  int Row = 1;
  bool Hidden = false;
  bool Insert = false;
};

class ScreenWriter {
 public:
  ScreenWriter(const TerminalCaps& caps, int terminalColumns);

  // The terminal's contents are unknown (start, resize, resume, notice): the
  // next frame clears it and draws everything.
  void Invalidate();
  void SetTerminalColumns(int columns) { terminalColumns_ = columns; }
  // The bytes that bring the terminal from what it shows to this frame.
  std::string Frame(const ScreenCell* cells, const CursorView& cursor);

 private:
  struct Look {
    char32_t Glyph = 0;  // 0: unknown
    Pen Ink;
    bool operator==(const Look&) const = default;
  };
  struct Position {
    int Row = 0;  // 0: unknown
    int Column = 0;
  };

  Look LookOf(ScreenCell cell) const { return {glyphs_[cell.Ch], pens_[cell.Attr]}; }
  void SetPen(std::string& out, const Pen& to);
  std::string Move(Position from, Position to) const;
  std::string Horizontal(int row, int from, int to) const;
  int RewriteCost(int row, int from, int to) const;
  void DrawRun(std::string& out, const ScreenCell* cells, int row, int column, int& next);
  void UpdateCursor(std::string& out, const CursorView& cursor);

  const TerminalCaps& caps_;
  ColorMode mode_;
  int terminalColumns_;
  std::array<char32_t, 256> glyphs_{};
  std::array<std::string, 256> utf8_;
  std::array<Pen, 256> pens_;
  std::array<Look, ScreenCellCount> shown_;
  bool clearFirst_ = true;
  bool penKnown_ = false;
  Pen pen_;
  Position at_;
  int cursorVisible_ = -1;  // -1 unknown
  int cursorShape_ = -1;    // -1 unknown, 0 normal, 1 insert
};
