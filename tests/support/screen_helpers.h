// Test helpers that read the headless screen the way a person sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "fresh_directory.h"

// Row `row` (1-based) as text: each cell's character byte, 80 of them.
std::string RowText(int row);
// Columns `from`..`to` of a row.
std::string RowText(int row, int from, int to);
uint8_t CharAt(int column, int row);
uint8_t AttrAt(int column, int row);
// Gives every cell its own character and attribute, so a test can tell
// which cells a drawing or a restore touched.
void FillScreenPattern();
// The screen's 4,000 bytes as they stand.
std::string ScreenBytes();
// "" when the two snapshots agree, else the first cell that differs.
std::string ScreenDifference(const std::string& expected, const std::string& actual);
// The same, but for the `width` cells from (column, row), which may hold
// anything: "" when every other cell agrees with the snapshot.
std::string ScreenDifferenceOutside(const std::string& expected, int column, int row, int width);
// The screen a test expects, starting from what it shows when made; compare
// with Difference() once the code under test has drawn.
class ExpectedScreen {
 public:
  ExpectedScreen();
  void Put(int column, int row, uint8_t ch, uint8_t attr);
  void PutText(int column, int row, const std::string& text, uint8_t attr);
  // A shadow: the attribute becomes 8, the character stays.
  void Shade(int column, int row);
  std::string Difference() const;

 private:
  std::string bytes_;
};
// "Runs" a fresh console for toolkit tests: starts it on `backend` and resets
// the toolkit settings.
void StartHeadless(HeadlessConsole& backend);
// Keys that go through the whole program touching nothing: a key for the
// about page, Esc out of both forms and the mailer list, No to the four
// questions, and a key for the closing page.
std::vector<std::string> UntouchedRunKeys();
// The lines of TAVIX.APP for an untouched record, without their CR LF.
std::vector<std::string> UntouchedApplicationLines();
// Splits CR LF lines; false when bytes are left without a CR LF.
bool SplitCrLfLines(const std::string& bytes, std::vector<std::string>& lines);
// Reads a whole file as bytes ("" when it cannot be opened).
std::string ReadFileBytes(const std::string& path);
