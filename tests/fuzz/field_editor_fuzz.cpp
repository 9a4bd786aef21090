// The field editor under random settings and keys: it always ends once the
// keys run into a tail of Enters, and never grows a text past 255 characters.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless.h"
#include "console/keys.h"
#include "toolkit/color_prompt.h"
#include "toolkit/field_editor.h"
#include "toolkit/settings.h"

namespace {

// Decodes the input into editor settings, a field position, a starting text and a key script, runs
// one EditField on a headless console, and then checks the text length, the cells around the
// field, the window and the cursor. Everything is drawn from one Bytes reader in a fixed order, so
// adding, removing or moving a read changes what the inputs already kept stand for. The settings
// are global and are reset on each run before the random ones go in.
void Require(bool ok) {
  if (!ok) std::abort();
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Gives 0 once the input has run out, so short inputs still fill every setting; a loop that
  // reads until the end must ask Empty.
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Flag() { return Next() & 1; }
  bool Empty() const { return pos_ >= size_; }
  // The first byte picks a length from 0 to most, and the characters may be any byte, repeats
  // included. Past the end of the input they are NULs.
  std::string Set(size_t most) {
    std::string s;
    const size_t n = Next() % (most + 1);
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(Next());
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

void HotKey(char) { EditorSettings.InsertMode = !EditorSettings.InsertMode; }

// Keeps Enter out of the hot keys, so that the closing Enters are not taken for one.
std::string WithoutEnter(std::string s) {
  std::erase(s, '\r');
  return s;
}

void RandomSettings(Bytes& in) {
  EditorSettingsRecord& s = EditorSettings;
  s.EditForeground = in.Next() & 15;
  s.EditBackground = in.Next() & 7;
  s.ExitForeground = in.Next() & 15;
  s.ExitBackground = in.Next() & 7;
  s.InsertMode = in.Flag();
  s.UpCaseInput = in.Flag();
  s.NumericInput = in.Flag();
  s.DigitPunctInput = in.Flag();
  // Without the flag the value left by ResetToolkitSettings stays; with it the set may still be
  // empty.
  if (in.Flag()) s.AllowedChars = in.Set(8);
  s.ViewWidth = in.Flag() ? in.Next() % 40 : 0;
  s.CursorAtEnd = in.Flag();
  s.ClearOnFirstKey = in.Flag();
  if (in.Flag()) s.WordDelimiters = in.Set(4);
  s.EscapeToZero = in.Flag();
  s.EscapeClears = in.Flag();
  s.EscapeKeeps = in.Flag();
  s.PathInput = in.Flag();
  s.PathBackslash = in.Flag();
  if (in.Flag()) {
    s.RangeLow = static_cast<int8_t>(in.Next());
    // The bounds are drawn separately, so the range can be upside down: bytes 5 and 255 give 5 to
    // -100.
    s.RangeHigh = static_cast<int8_t>(in.Next()) * 100;
  }
  s.ColorCodesOnExit = in.Flag();
  s.KeepOnKeyExit = in.Flag();
  // Enter must reach the editor, or the edit could never end.
  s.FilterKeysOn = in.Flag();
  s.FilterKeys = in.Set(6) + "\r";
  s.ExitKeysOn = in.Flag();
  s.ExitKeys = in.Set(4);
  s.HotKeysOn = in.Flag();
  s.HotKeys = WithoutEnter(in.Set(4));
  s.HotKeyHandler = HotKey;
  s.ArrowExit = in.Flag();
  s.ExtExitKeysOn = in.Flag();
  s.ExtExitKeys = in.Set(4);
  s.AbortKeysOn = in.Flag();
  s.AbortKeys = in.Set(4);
}

KeyEvent RandomKey(Bytes& in) {
  static constexpr uint8_t kScans[] = {Scan::Home, Scan::Up,  Scan::Left, Scan::Right, Scan::End,
                                       Scan::Down, Scan::Ins, Scan::Del,  Scan::CtrlLeft,
                                       Scan::CtrlRight, Scan::CtrlEnd, Scan::F1, Scan::PgUp};
  // The first byte picks the kind of key, weighted towards printable characters (96 of 256) and
  // the listed scan codes (64 of 256). From 192 up a second byte supplies the code itself, so any
  // value can occur.
  const uint8_t b = in.Next();
  if (b < 96) return Ord(static_cast<uint8_t>(b + 32));
  if (b < 160) return Ext(kScans[b % std::size(kScans)]);
  if (b < 176) return Ord(Key::Backspace);
  if (b < 184) return Ord(Key::CtrlP);
  if (b < 188) return Ord(Key::Esc);
  if (b < 192) return Ord(Key::Enter);
  if (b < 224) return Ord(in.Next());
  return Ext(in.Next());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  HeadlessConsole console;
  ConsoleStart(console);
  ResetToolkitSettings();
  InstallColorPrompt();
  RandomSettings(in);
  const int width = 1 + in.Next() % 80;
  const int column = 1 + in.Next() % 80;
  const int row = 1 + in.Next() % 25;
  std::string text = in.Set(255);
  KeyScript keys;
  // The Empty test matters: an exhausted reader returns 0, which RandomKey turns into a space, up
  // to the limit of 400.
  for (int i = 0; i < 400 && !in.Empty(); ++i) {
    const KeyEvent key = RandomKey(in);
    // Ctrl-C would stop the program; the break is tested elsewhere.
    if (key.What == KeyEvent::Kind::Break) continue;
    keys.Event(key);
  }
  for (int i = 0; i < 40; ++i) keys.Event(Ord(Key::Enter));
  console.Load(keys);
  ConsoleGoto(column, row);
  const std::vector<ScreenCell> before(std::begin(Console.Cells), std::end(Console.Cells));
  // A ViewWidth of 0 means the field is as wide as its width argument. Column 41 with 39 cells
  // ends at 79 and has its surroundings compared; with 40 it ends at 80 and is left out.
  const int cells = EditorSettings.ViewWidth != 0 ? EditorSettings.ViewWidth : width;
  EditField(static_cast<uint8_t>(column), static_cast<uint8_t>(row), text, static_cast<uint8_t>(width));
  Require(text.size() <= 255);
  // A field with room to spare in its row changes no cell but its own.
  if (column + cells - 1 < ScreenColumns)
    for (int r = 1; r <= ScreenRows; ++r)
      for (int c = 1; c <= ScreenColumns; ++c) {
        if (r == row && c >= column && c < column + cells) continue;
        const ScreenCell& was = before[(r - 1) * ScreenColumns + (c - 1)];
        Require(CellAt(c, r).Ch == was.Ch && CellAt(c, r).Attr == was.Attr);
      }
  Require(Console.Window == (WindowRect{1, 1, 80, 25}));
  Require(Console.CursorX >= 1 && Console.CursorX <= 80 && Console.CursorY >= 1 && Console.CursorY <= 25);
  ConsoleStop();
  return 0;
}
