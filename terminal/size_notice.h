// What the terminal shows instead of the screen while it is too small even
// for a view of it: what size is needed, wrapped at word breaks to its width.
#pragma once

#include <optional>
#include <string>

#include "console/console.h"
#include "terminal/output/screen_view.h"
#include "terminal/terminal_caps.h"

// The notice for a terminal of columns x rows, cut at its height, with the
// bytes that clear the terminal and hide the cursor before it.
std::string SizeNotice(const TerminalCaps& caps, int columns, int rows);

// The terminal's size as last read, and whether its notice is on show.
class TerminalSize {
 public:
  // Reads the size of fd's terminal; where it tells none the last one stays.
  void Read(int fd);
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  // Large enough for the screen, or for a view of it.
  bool Fits() const { return columns_ >= kViewMinColumns && rows_ >= kViewMinRows; }
  // The notice to show now: once while the terminal is too small, and again
  // after Forget (the terminal may show anything). Nothing once it is large
  // enough, which takes the notice off.
  std::optional<std::string> NoticeDue(const TerminalCaps& caps);
  void Forget() { noticeShown_ = false; }

 private:
  int columns_ = ScreenColumns;
  int rows_ = ScreenRows;
  bool noticeShown_ = false;
};
