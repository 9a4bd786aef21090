#include "frame_check.h"

#include <array>
#include <random>

#include "console/console.h"
#include "terminal/output/frame_writer.h"

namespace {

// The kinds of change a text-mode program makes: text in a colour, a run
// of one glyph (a frame line, an empty field), a row's part moved sideways
// (typing into or deleting from a field), a cleared box.
void Change(std::array<ScreenCell, ScreenCellCount>& cells, std::mt19937& rng) {
  static constexpr uint8_t kAttrs[] = {0x07, 0x1F, 0x30, 0x4E, 0x0B, 0x70, 0x1E};
  static constexpr uint8_t kGlyphs[] = {'a', 'e', 'n', 's', ' ', ' ', 0xC4, 0xB0, 0xCD, 'X'};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const int row = pick(ScreenRows), column = pick(ScreenColumns);
  ScreenCell* line = &cells[static_cast<size_t>(row * ScreenColumns)];
  const uint8_t attr = kAttrs[pick(7)];
  switch (pick(4)) {
    case 0: {  // text
      const int length = 1 + pick(30);
      for (int c = column; c < std::min(ScreenColumns, column + length); ++c)
        line[c] = {kGlyphs[pick(10)], attr};
      break;
    }
    case 1: {  // a run of one glyph, maybe over the row's end
      const int length = 1 + pick(120);
      const ScreenCell cell{kGlyphs[pick(10)], attr};
      for (int i = row * ScreenColumns + column; i < std::min(ScreenCellCount, row * ScreenColumns + column + length); ++i)
        cells[static_cast<size_t>(i)] = cell;
      break;
    }
    case 2: {  // part of a row moved by a few cells, a new glyph where it opened
      const int width = 5 + pick(40), n = 1 + pick(3);
      const int end = std::min(ScreenColumns, column + width);
      if (pick(2) == 0) {
        for (int c = end - 1; c >= column + n; --c) line[c] = line[c - n];
        for (int c = column; c < std::min(end, column + n); ++c) line[c] = {'X', attr};
      } else {
        for (int c = column; c + n < end; ++c) line[c] = line[c + n];
        for (int c = std::max(column, end - n); c < end; ++c) line[c] = {0xB0, attr};
      }
      break;
    }
    default: {  // a cleared box
      const int rows = 1 + pick(8), columns = 1 + pick(40);
      for (int r = row; r < std::min(ScreenRows, row + rows); ++r)
        for (int c = column; c < std::min(ScreenColumns, column + columns); ++c)
          cells[static_cast<size_t>(r * ScreenColumns + c)] = {' ', attr};
    }
  }
}

}  // namespace

FrameCheck CheckAgainstWriter(const TerminalCaps& caps, const LimitWriter& limit, int frames, unsigned seed) {
  WriterOptions options;
  options.Repeat = WriterOptions::Repeats::Any;
  options.RepeatWraps = true;
  FrameWriter writer(caps, ScreenColumns, options);
  TerminalEmulator screen(caps.BackColorErase);
  std::mt19937 rng(seed);
  std::array<ScreenCell, ScreenCellCount> cells;
  cells.fill(ScreenCell{' ', 0x07});
  FrameCheck check;
  for (int f = 0; f < frames; ++f) {
    const int changes = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < changes; ++k) Change(cells, rng);
    CursorView cursor;
    cursor.Column = 1 + static_cast<int>(rng() % ScreenColumns);
    cursor.Row = 1 + static_cast<int>(rng() % ScreenRows);
    cursor.Hidden = rng() % 5 == 0;
    cursor.Insert = rng() % 3 == 0;
    const std::string bytes = writer.Frame(cells.data(), cursor);
    const TerminalEmulator before = screen;
    screen.Feed(bytes);
    screen.Unknown.clear();
    if (f == 0) continue;  // the first frame also sets the terminal up
    LimitStep step{&before, &screen, {}, {}, false};
    const LimitResult result = limit.Step(step);
    ++check.Frames;
    check.WriterBytes += static_cast<long>(bytes.size());
    if (!result.Proven) {
      ++check.NotProven;
      if (check.FirstProblem.empty()) check.FirstProblem = "frame " + std::to_string(f) + " not proven: " + result.Failure;
      continue;
    }
    check.LimitBytes += static_cast<long>(result.Bytes.size());
    if (bytes.size() < result.Bytes.size()) {
      ++check.WriterBelow;
      if (check.FirstProblem.empty())
        check.FirstProblem = "frame " + std::to_string(f) + ": the writer sent " + std::to_string(bytes.size()) +
                             " bytes, the limit " + std::to_string(result.Bytes.size());
    }
  }
  return check;
}
