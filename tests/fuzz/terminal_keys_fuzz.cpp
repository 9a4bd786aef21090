// The key decoder under arbitrary bytes, split into arbitrary reads with
// arbitrary quiet times between them, for the keys of one of the usual
// terminals, in UTF-8 and in a single-byte set: it always moves on, gives
// up on what cannot complete once the input has been quiet long enough,
// yields only keys a PC keyboard has, lets nothing but text (and Ctrl-C)
// out of a paste, ends up ready for the next key, and decodes a stream
// split anywhere as if it had come in one read, however long the quiet
// time, as long as the rest was already waiting. A second form builds the
// stream from whole keys, pastes and answers of the terminal, and requires
// each to decode as it does alone.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/input/input_charset.h"
#include "terminal/terminal_caps.h"
#include "terminal/input/terminal_keys.h"

namespace {

void Require(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* kTerms[] = {"xterm-256color", "tmux-256color", "screen-256color", "screen",
                                  "linux",          "rxvt-unicode-256color", "vt100"};

struct Terminal {
  std::vector<KeySequence> Table;
  std::string PasteStart, PasteEnd;
};

// Reading terminfo each run would cost more than the decoding.
const Terminal& TerminalFor(size_t index) {
  static const auto terminals = [] {
    std::array<Terminal, std::size(kTerms)> all;
    const int fd = open("/dev/null", O_WRONLY);
    for (size_t i = 0; i < all.size(); ++i) {
      const std::optional<TerminalCaps> caps = LoadTerminalCaps(kTerms[i], fd);
      Require(caps.has_value());
      all[i] = {BuildKeyTable(*caps), caps->Has(Cap::PS) ? caps->Get(Cap::PS) : kPasteStart,
                caps->Has(Cap::PE) ? caps->Get(Cap::PE) : kPasteEnd};
    }
    close(fd);
    return all;
  }();
  return terminals[index];
}

const InputCharset& Latin1() {
  static const InputCharset charset = [] {
    InputCharset c = InputCharset::ForCodeset("ISO-8859-1");
    Require(!c.IsUtf8());
    return c;
  }();
  return charset;
}

// The extended codes of a PC keyboard: Ctrl-@, Alt with the main block,
// F1..F10, the cursor block, the shifted, Ctrl and Alt function keys, Ctrl
// with the cursor block, Alt with the top row, F11 and F12 in all their forms.
bool PcExtendedCode(uint8_t code) {
  if (code == 3) return true;
  if (code >= 14 && code <= 53) return code != 28 && code != 29 && code != 42;
  if (code >= 59 && code <= 68) return true;
  if (code >= 71 && code <= 83) return code != 74 && code != 76 && code != 78;
  if (code >= 84 && code <= 113) return true;
  return code >= 115 && code <= 140;
}

void RequireValid(const KeyEvent& key, bool inPaste) {
  switch (key.What) {
    case KeyEvent::Kind::Ordinary:
      // 0 would announce an extended key; 3 is the break and DEL is
      // Backspace, so neither arrives as itself.
      Require(key.Code != 0 && key.Code != 3 && key.Code != 127);
      // A paste delivers text only: no line ends, tabs, escapes.
      if (inPaste) Require(key.Code >= 0x20);
      break;
    case KeyEvent::Kind::Extended:
      Require(!inPaste);
      Require(PcExtendedCode(key.Code));
      break;
    case KeyEvent::Kind::Break:
      Require(key.Code == 0);
      break;
    case KeyEvent::Kind::Mouse:
      // A report inside a paste is pasted text, never the mouse.
      Require(!inPaste);
      Require(Scan::IsMouse(key.Code));
      // The terminal's cell, which the backend maps onto the screen.
      Require(key.Column >= 1 && key.Row >= 1);
      break;
  }
}

// A key or an answer, as comparable numbers.
struct Event {
  int What;
  int Code;
  std::vector<int> Params;
  std::string Text;
  bool operator==(const Event&) const = default;
};

constexpr int kLongestQuietMs = kPasteQuietMs + 100;

class Decoding {
 public:
  Decoding(const Terminal& t, const InputCharset& charset) : decoder_(t.Table, t.PasteStart, t.PasteEnd) {
    decoder_.SetCharset(charset);
  }

  void Feed(std::string_view bytes) {
    decoder_.Feed(bytes);
    fed_ += bytes.size();
  }

  // Asks for keys the way the terminal console does: until told to wait or
  // that nothing is left.
  void Drain(int quietMs, bool inputWaiting) {
    for (;;) {
      const DecodeStep step = decoder_.Next(quietMs, inputWaiting);
      switch (step.What) {
        case DecodeStep::Kind::Key:
          RequireValid(step.Key, decoder_.InPaste());
          events_.push_back({0, static_cast<int>(step.Key.What) * 256 + step.Key.Code, {}, {}});
          break;
        case DecodeStep::Kind::Reply:
          events_.push_back({1, static_cast<int>(step.Reply.What), step.Reply.Params, step.Reply.Text});
          break;
        case DecodeStep::Kind::Wait:
          // A wait is only for bytes still to come or a paste still open,
          // and never past the longest delay.
          Require(decoder_.HasPending() || decoder_.InPaste());
          Require(step.WaitMs >= 1);
          if (!inputWaiting) Require(quietMs < kPasteQuietMs && quietMs + step.WaitMs <= kPasteQuietMs);
          return;
        case DecodeStep::Kind::Idle:
          Require(!decoder_.HasPending() && !decoder_.InPaste());
          return;
        case DecodeStep::Kind::Consumed:
          // The decoder goes on by itself after bytes that make nothing.
          Require(false);
          return;
      }
      // Every key or answer takes at least one byte, so the loop ends.
      Require(events_.size() <= fed_);
    }
  }

  // Once the input has been quiet for the longest delay, everything pending
  // is delivered or dropped and any paste is over.
  void Settle() {
    Drain(kLongestQuietMs, false);
    Require(!decoder_.HasPending() && !decoder_.InPaste());
  }

  // After a quiet spell, whatever came before, Enter is Enter.
  void RequireEnterWorks() {
    Settle();
    const size_t before = events_.size();
    Feed("\r");
    Drain(0, false);
    Require(events_.size() == before + 1 && events_.back() == Event{0, 13, {}, {}});
  }

  const std::vector<Event>& Events() const { return events_; }

 private:
  KeyDecoder decoder_;
  size_t fed_ = 0;
  std::vector<Event> events_;
};

struct Read {
  std::string_view Bytes;
  int QuietMs;  // before the decoder is asked
};

// Whole units of input that must decode alone as they do in a stream, with
// the number of answers of the terminal in each.
struct Unit {
  std::string Bytes;
  int Replies = 0;
  int Keys = -1;  // -1: whatever the table says
};

std::vector<Unit> Units(const Terminal& t) {
  std::vector<Unit> units;
  for (const KeySequence& k : t.Table) units.push_back({k.Bytes});
  for (const char* u : {"a", "Z", "5", " ", "~", "\r", "\t", "\x7f", "\x03", "\x10", "\x1bx", "\x1b" "1",
                        "\x1b[1;5D", "\x1b[17;2~", "\x1b[99~", "\x1b[<0;5;5M", "\x1b[<0;5;5m", "\x1b[<65;80;25M", "\x1b[<2;300;9M",
                        "\x1b[M *%", "\x1b[M#*%", "\x1b[M\xE8\xE8\xE8", "\xC3\xA9", "\xE2\x82\xAC", "\xE9"})
    units.push_back({u});
  for (const char* u : {"\x1bP>|tmux 3.3a\x1b\\", "\x1bP>|XTerm(380)\x1b\\", "\x1b[?62;22c", "\x1b[?6c",
                        "\x1b[>41;380;0c", "\x1b[>84;0;0c", "\x1b[?2026;2$y", "\x1b[?2026;0$y"})
    units.push_back({u, 1, 0});
  units.push_back({t.PasteStart + "pasted\r\n\x1b[A" + t.PasteEnd});
  units.push_back({t.PasteStart + "x\x1b[?62;22cy" + t.PasteEnd, 1, 2});
  return units;
}

}  // namespace

// Undefined behaviour is a finding like a crash, not a line in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Terminal& terminal = TerminalFor((data[0] & 0x0F) % std::size(kTerms));
  const InputCharset& charset = (data[0] & 0x40) ? Latin1() : InputCharset();
  const bool fromUnits = data[0] & 0x80;

  // Each read: a length byte, a quiet-time byte, then the bytes read; or,
  // from units, a unit byte and a byte that may split the unit, with the
  // quiet time of the split.
  std::vector<Read> reads;
  std::string all;
  std::vector<Event> expected;
  if (fromUnits) {
    static const auto units = [] {
      std::array<std::vector<Unit>, std::size(kTerms)> each;
      for (size_t i = 0; i < each.size(); ++i) each[i] = Units(TerminalFor(i));
      return each;
    }();
    const std::vector<Unit>& list = units[(data[0] & 0x0F) % std::size(kTerms)];
    std::vector<std::pair<size_t, int>> cuts;  // offset in the stream, quiet time
    for (size_t at = 1; at + 1 < size; at += 2) {
      const Unit& chosen = list[data[at] % list.size()];
      const std::string& unit = chosen.Bytes;
      Decoding alone(terminal, charset);
      alone.Feed(unit);
      alone.Settle();
      // An answer is one answer, never a key.
      int replies = 0;
      for (const Event& e : alone.Events()) replies += e.What == 1;
      Require(replies == chosen.Replies);
      if (chosen.Keys >= 0) Require(alone.Events().size() == static_cast<size_t>(chosen.Replies + chosen.Keys));
      expected.insert(expected.end(), alone.Events().begin(), alone.Events().end());
      const uint8_t split = data[at + 1];
      if (split & 1) cuts.push_back({all.size() + (split >> 1) % (unit.size() + 1), (split >> 1) * 20});
      all += unit;
    }
    size_t from = 0;
    for (const auto& [offset, quiet] : cuts) {
      reads.push_back({std::string_view(all).substr(from, offset - from), quiet});
      from = offset;
    }
    reads.push_back({std::string_view(all).substr(from), 0});
  } else {
    for (size_t at = 1; at < size;) {
      const size_t length = data[at] % 32;
      const int quiet = at + 1 < size ? data[at + 1] * 10 : 0;
      at += 2;
      const size_t taken = std::min(length, size - std::min(at, size));
      reads.push_back({std::string_view(reinterpret_cast<const char*>(data) + at, taken), quiet});
      all.append(reads.back().Bytes);
      at += taken;
    }
  }

  Decoding whole(terminal, charset);
  whole.Feed(all);
  whole.Settle();
  if (fromUnits) Require(whole.Events() == expected);

  // Any quiet time, as long as the rest is already waiting, settles nothing.
  Decoding waiting(terminal, charset);
  for (const Read& read : reads) {
    waiting.Feed(read.Bytes);
    waiting.Drain(read.QuietMs, true);
  }
  waiting.Settle();
  Require(waiting.Events() == whole.Events());

  // Nor do reads that follow each other within the Esc delay.
  Decoding quick(terminal, charset);
  for (const Read& read : reads) {
    quick.Feed(read.Bytes);
    quick.Drain(read.QuietMs % kEscDelayMs, false);
  }
  quick.Settle();
  Require(quick.Events() == whole.Events());

  // Real quiet times may settle anything, but never stop the decoder.
  Decoding arbitrary(terminal, charset);
  for (const Read& read : reads) {
    arbitrary.Feed(read.Bytes);
    arbitrary.Drain(read.QuietMs, false);
  }
  arbitrary.RequireEnterWorks();
  return 0;
}
