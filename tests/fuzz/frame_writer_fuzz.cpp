// The frame writer under random sequences of screens, cursors and cursor
// shapes, on one of the usual terminals in UTF-8 or 7-bit: after every frame
// the emulated terminal shows exactly the cells, colours and cursor wanted,
// and a frame of an unchanged screen sends nothing.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "console/console.h"
#include "support/terminal_emulator.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/output/frame_writer.h"
#include "terminal/terminal_caps.h"

namespace {

// Says what went wrong, for whoever reads the crash.
[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

constexpr const char* kTerms[] = {"xterm-256color", "tmux-256color", "screen-256color", "screen",
                                  "linux",          "rxvt-unicode-256color", "vt100"};

// The writer keeps a reference to the entry, and reading terminfo each run
// would cost more than the frames.
const TerminalCaps& CapsFor(size_t index) {
  static const auto entries = [] {
    std::array<TerminalCaps, std::size(kTerms)> all;
    const int fd = open("/dev/null", O_WRONLY);
    for (size_t i = 0; i < all.size(); ++i) {
      std::optional<TerminalCaps> caps = LoadTerminalCaps(kTerms[i], fd);
      if (!caps) Fail(std::string("no terminfo entry for ") + kTerms[i]);
      all[i] = std::move(*caps);
    }
    close(fd);
    return all;
  }();
  return entries[index];
}

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  int Below(int n) { return Next() % n; }
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// Drawing as the toolkit does it, and some it does not: runs of one cell
// (rep and ech), boxes, text, recolouring what is there, copies of other
// parts of the screen (rows that match what the terminal shows already),
// text shifted sideways (insert and delete of cells).
void Change(Bytes& in, ScreenCell* cells) {
  const int start = (in.Next() * 256 + in.Next()) % ScreenCellCount;
  const int column = start % ScreenColumns + 1;
  const int row = start / ScreenColumns + 1;
  const ScreenCell cell{in.Next(), in.Next()};
  switch (in.Below(7)) {
    case 0: {  // a run, possibly over the end of the row
      const int length = std::min(1 + in.Next() + in.Below(8) * 256, ScreenCellCount - start);
      std::fill_n(cells + start, length, cell);
      break;
    }
    case 1: {  // a box
      const int width = 1 + in.Below(ScreenColumns - column + 1);
      const int height = 1 + in.Below(ScreenRows - row + 1);
      for (int r = 0; r < height; ++r) std::fill_n(cells + start + r * ScreenColumns, width, cell);
      break;
    }
    case 2: {  // text in one attribute
      const int length = std::min(in.Below(40), ScreenCellCount - start);
      for (int i = 0; i < length; ++i) cells[start + i] = {in.Next(), cell.Attr};
      break;
    }
    case 3: {  // new attribute or new character over a run
      const int length = std::min(1 + in.Below(160), ScreenCellCount - start);
      const bool attr = cell.Ch & 1;
      for (int i = 0; i < length; ++i) (attr ? cells[start + i].Attr : cells[start + i].Ch) = cell.Attr;
      break;
    }
    case 4: {  // a copy of another part
      const int from = (in.Next() * 256 + in.Next()) % ScreenCellCount;
      const int length = std::min({1 + in.Next() + in.Below(4) * 256, ScreenCellCount - start, ScreenCellCount - from});
      std::memmove(cells + start, cells + from, sizeof(ScreenCell) * static_cast<size_t>(length));  // may overlap
      break;
    }
    case 5: {  // part of a row shifted sideways, as typing into a field does
      const int width = 1 + in.Below(ScreenColumns - column + 1);
      const int by = in.Below(17) - 8;
      ScreenCell* line = cells + start - (column - 1);
      const int end = column + width - 1;
      if (by > 0)
        for (int x = end; x >= column + by; --x) line[x - 1] = line[x - 1 - by];
      else
        for (int x = column; x - by <= end; ++x) line[x - 1] = line[x - 1 - by];
      cells[start] = cell;
      break;
    }
    default:  // one cell, as typing does
      cells[start] = cell;
  }
}

// "" when the terminal shows the screen and the cursor, else the first
// thing that differs.
std::string Difference(const TerminalEmulator& terminal, const ScreenCell* cells, const CursorView& cursor,
                       const TerminalCaps& caps, bool shapes, const std::array<char32_t, 256>& shows,
                       const std::array<Pen, 256>& pens) {
  if (!terminal.Unknown.empty()) return "unknown sequences " + terminal.Unknown;
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column) {
      const ScreenCell cell = cells[(row - 1) * ScreenColumns + (column - 1)];
      const TerminalEmulator::Cell& shown = terminal.Cells[row - 1][column - 1];
      if (!LooksTheSame(shown, shows[cell.Ch], pens[cell.Attr]))
      {
        char what[160];
        std::snprintf(what, sizeof what, "cell %d,%d shows U+%04X fg %d bg %d instead of code %d attr %02X", column,
                      row, static_cast<unsigned>(shown.Glyph), shown.Ink.Fg, shown.Ink.Bg, cell.Ch, cell.Attr);
        return what;
      }
    }
  if (terminal.Row != cursor.Row || terminal.Column != cursor.Column) return "cursor misplaced";
  if (!cursor.Hidden && shapes && terminal.CursorStyle != (cursor.Insert ? 5 : 3)) return "cursor shape";
  if (caps.Has(Cap::civis) && terminal.CursorVisible == cursor.Hidden) return "cursor visibility";
  return {};
}

}  // namespace

// Undefined behaviour is a finding like a crash, not a line in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  const TerminalCaps& terminfo = CapsFor(in.Below(std::size(kTerms)));
  const uint8_t mode = in.Next();
  WriterOptions options;
  options.Unicode = mode & 1;
  options.Repeat = static_cast<WriterOptions::Repeats>((mode >> 1) % 3);
  options.RepeatWraps = mode & 8;
  ProvenFeatures proven{.Decscusr = (mode & 32) != 0, .NoBackColorErase = (mode & 64) != 0, .Synchronized = (mode & 16) != 0};
  TerminalCaps caps = PatchedCaps(terminfo, proven);
  const bool shapes = caps.Has(Cap::Ss);
  FrameWriter writer(caps, ScreenColumns, options);
  TerminalEmulator terminal(caps.BackColorErase, caps.Get(Cap::acsc));
  terminal.Feed(ExpandCap(caps.Get(Cap::enacs)));

  const ColorMode colors = ColorModeFor(caps);
  std::array<char32_t, 256> shows;
  std::array<Pen, 256> pens;
  for (int code = 0; code < 256; ++code) {
    shows[code] = GlyphFor(static_cast<uint8_t>(code), options.Unicode, caps).Shows;
    pens[code] = PenFor(static_cast<uint8_t>(code), colors);
  }

  ScreenCell cells[ScreenCellCount];
  CursorView cursor;
  for (int frame = 0; frame < 64 && !in.Empty(); ++frame) {
    for (int n = in.Below(8); n > 0; --n) Change(in, cells);
    const uint8_t look = in.Next();
    cursor = {1 + in.Below(ScreenColumns), 1 + in.Below(ScreenRows), (look & 3) == 0, (look & 4) != 0};
    if ((look & 0xF0) == 0xF0) writer.Invalidate();
    if ((look & 0xF0) == 0xE0) {  // the terminal's answers arrive
      options.RepeatWraps = !options.RepeatWraps;
      proven.Synchronized = !proven.Synchronized;
      caps = PatchedCaps(terminfo, proven);
      options.Repeat = static_cast<WriterOptions::Repeats>((static_cast<int>(options.Repeat) + 1) % 3);
      writer.SetOptions(options);
    }

    const std::string bytes = writer.Frame(cells, cursor);
    auto where = [&] {
      return caps.Name + (options.Unicode ? "" : " 7-bit") + " repeat " +
             std::to_string(static_cast<int>(options.Repeat)) + (options.RepeatWraps ? " wrapping" : "") +
             (proven.Synchronized ? " synchronized" : "") + (proven.Decscusr ? " decscusr" : "") + (proven.NoBackColorErase ? " no-bce" : "") + " frame " +
             std::to_string(frame) + ": ";
    };
    if (!options.Unicode)
      for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) Fail(where() + "a byte past 7 bits");
    terminal.Feed(bytes);
    const std::string wrong = Difference(terminal, cells, cursor, caps, shapes, shows, pens);
    if (!wrong.empty()) Fail(where() + wrong);
    if (!writer.Frame(cells, cursor).empty()) Fail(where() + "an unchanged screen sent bytes");
  }
  return 0;
}
