#include "terminal/size_notice.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "terminal/output/screen_view.h"

namespace {

std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // A word wider than the line is cut into full pieces and its rest starts the next line: at
    // width 3, "terminal" gives "ter", "min", then "al".
    for (; word.size() > width; word.erase(0, width)) lines.push_back(word.substr(0, width));
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

std::string SizeNotice(const TerminalCaps& caps, int columns, int rows) {
  const std::string text = "Joinkit needs a terminal of at least " + std::to_string(kViewMinColumns) + "x" +
                           std::to_string(kViewMinRows) + "; this one is " + std::to_string(columns) + "x" +
                           std::to_string(rows) + ". Enlarge it, or press Ctrl-C to quit.";
  std::vector<std::string> lines = Wrapped(text, static_cast<size_t>(std::max(columns, 1)));
  if (static_cast<int>(lines.size()) > rows) lines.resize(static_cast<size_t>(std::max(rows, 1)));
  std::string out = ExpandCap(caps.Get(Cap::sgr0)) + ExpandCap(caps.Get(Cap::clear)) + ExpandCap(caps.Get(Cap::civis));
  for (size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? "\r\n" : "") + lines[i];
  return out;
}

void TerminalSize::Read(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    columns_ = size.ws_col;
    rows_ = size.ws_row;
  }
}

std::optional<std::string> TerminalSize::NoticeDue(const TerminalCaps& caps) {
  if (Fits()) {
    noticeShown_ = false;
    return std::nullopt;
  }
  if (noticeShown_) return std::nullopt;
  noticeShown_ = true;
  return SizeNotice(caps, columns_, rows_);
}
