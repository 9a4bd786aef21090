/*
 * Reads and predicts the text screen kept in Console.Cells. Snapshots are flat strings with two
 * bytes a cell, character then attribute, row by row, so one byte offset names the same cell in
 * each of them. ExpectedScreen edits such a snapshot while the code under test draws on the real
 * cells, and Difference() then compares the two. The rest starts a headless console and supplies
 * the keys, lines and file bytes that a run of the program is checked against.
 */
#include "screen_helpers.h"

#include <fstream>
#include <iterator>

#include "app/version.h"
#include "toolkit/color_prompt.h"
#include "toolkit/settings.h"

std::string RowText(int row) { return RowText(row, 1, ScreenColumns); }

// Both ends are included and blanks are kept, so the result has to - from + 1 characters; it is
// empty when `to` lies before `from`.
std::string RowText(int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(CellAt(c, row).Ch);
  return text;
}

uint8_t CharAt(int column, int row) { return CellAt(column, row).Ch; }
uint8_t AttrAt(int column, int row) { return CellAt(column, row).Attr; }

// Characters run from '!' to 'z', never a space, so a cell that was blanked stands out. Cell (1,
// 1) gets '#' and attribute 10; larger attributes wrap at 256.
void FillScreenPattern() {
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column)
      CellAt(column, row) = {static_cast<uint8_t>('!' + (column + row) % 90),
                             static_cast<uint8_t>(column * 3 + row * 7)};
}

std::string ScreenBytes() {
  std::string bytes;
  for (const ScreenCell& cell : Console.Cells) {
    bytes += static_cast<char>(cell.Ch);
    bytes += static_cast<char>(cell.Attr);
  }
  return bytes;
}

// Compares up to the end of the shorter snapshot; a difference in size is reported only when all
// the cells they share agree.
std::string ScreenDifference(const std::string& expected, const std::string& actual) {
  for (size_t i = 0; i + 1 < expected.size() && i + 1 < actual.size(); i += 2) {
    if (expected[i] == actual[i] && expected[i + 1] == actual[i + 1]) continue;
    // Turns the byte index back into 1-based coordinates: byte 164 is cell 82, which is column 3
    // of row 2.
    const size_t cell = i / 2;
    return "cell (" + std::to_string(cell % ScreenColumns + 1) + ", " +
           std::to_string(cell / ScreenColumns + 1) + "): expected char " +
           std::to_string(static_cast<uint8_t>(expected[i])) + " attr " +
           std::to_string(static_cast<uint8_t>(expected[i + 1])) + ", got char " +
           std::to_string(static_cast<uint8_t>(actual[i])) + " attr " +
           std::to_string(static_cast<uint8_t>(actual[i + 1]));
  }
  return expected.size() == actual.size() ? "" : "snapshots differ in size";
}

namespace {
// Byte offset of a cell's character, with its attribute one byte further: column 3 of row 2 gives
// (80 + 2) * 2 = 164.
size_t CellOffset(int column, int row) { return ((row - 1) * ScreenColumns + column - 1) * 2; }
}  // namespace

std::string ScreenDifferenceOutside(const std::string& expected, int column, int row, int width) {
  const std::string actual = ScreenBytes();
  std::string wanted = expected;
  const size_t from = CellOffset(column, row), bytes = static_cast<size_t>(width) * 2;
  // Copies the actual bytes over the excepted cells, so that these compare equal whatever they
  // hold.
  wanted.replace(from, bytes, actual, from, bytes);
  return ScreenDifference(wanted, actual);
}

// Takes the snapshot at once, so make the object before the code under test draws.
ExpectedScreen::ExpectedScreen() : bytes_(ScreenBytes()) {}

void ExpectedScreen::Put(int column, int row, uint8_t ch, uint8_t attr) {
  bytes_[CellOffset(column, row)] = static_cast<char>(ch);
  bytes_[CellOffset(column, row) + 1] = static_cast<char>(attr);
}

// Text that passes column 80 carries on in the next row, since offsets are linear.
void ExpectedScreen::PutText(int column, int row, const std::string& text, uint8_t attr) {
  for (char c : text) Put(column++, row, static_cast<uint8_t>(c), attr);
}

void ExpectedScreen::Shade(int column, int row) { bytes_[CellOffset(column, row) + 1] = 8; }

std::string ExpectedScreen::Difference() const { return ScreenDifference(bytes_, ScreenBytes()); }

void StartHeadless(HeadlessConsole& backend) {
  ConsoleStart(backend);
  ResetToolkitSettings();
  InstallColorPrompt();
}

std::vector<std::string> UntouchedRunKeys() {
  return {"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"};
}

std::vector<std::string> UntouchedApplicationLines() {
  const std::string rule(47, '-');
  // Spaces count here: the third line is a single space, while the two blank lines near the end
  // are empty.
  return {
      std::string("Tavix Application v") + JoinkitVersion + " (05/02/96)",
      "Made with Joinkit, the Tavix membership application program",
      " ",
      rule,
      "Your Name    - ",
      "Address      - ",
      "City, St     - ",
      "Zip Code     - ",
      "Birthday     - ",
      "Voice Phone  - ",
      rule,
      "BBS Name     - ",
      "BBS Phone  1 - ",
      "Modem Type 1 - ",
      "BBS Phone  2 - ",
      "Modem Type 2 - ",
      "Software/Ver - ",
      "Mailer       - ",
      "Internet     - ",
      "Fidonet Node - ",
      "Start Date   - ",
      "Sub-Domain   - ",
      rule,
      "Are you willing to be a HUB or Host?                   FALSE",
      "Would you like more information on Tavix's BRE game?   FALSE",
      "Would you like InterNet E-Mail Access for your BBS?    FALSE",
      "Would you be willing to become a moderator of an echo? FALSE",
      rule,
      "For Internal Use Only:",
      "",
      "Node Number   : 517:  ",
      "Host Number   : 517:  ",
      "E-Mail Domain :       ",
      "Date Processed:       ",
      "",
      "Please include this text file in a message to your nearest coordinator",
  };
}

// Appends to `lines` without clearing it, and lines found before an unfinished tail stay there on
// false. Empty input gives true and no lines; a lone CR or LF stays inside its line.
bool SplitCrLfLines(const std::string& bytes, std::vector<std::string>& lines) {
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return false;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return true;
}

// Binary mode leaves CR LF pairs as they are. A missing file and an empty one give the same
// result.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
