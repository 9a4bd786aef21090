// The key decoder under arbitrary bytes, split into arbitrary reads with
// arbitrary quiet times between them, for the keys of one of the usual
// terminals: it always moves on, gives up on what cannot complete once the
// input has been quiet long enough, yields only keys a PC keyboard has, lets
// nothing but text out of a paste, and decodes a sequence split across
// quick reads as if it had come in one.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_caps.h"
#include "terminal/terminal_keys.h"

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
      all[i] = {BuildKeyTable(*caps), caps->Has(Cap::PS) ? caps->Get(Cap::PS) : "\x1b[200~",
                caps->Has(Cap::PE) ? caps->Get(Cap::PE) : "\x1b[201~"};
    }
    close(fd);
    return all;
  }();
  return terminals[index];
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
      Require(!inPaste);
      Require(key.Code == 0);
      break;
  }
}

struct Read {
  std::string_view Bytes;
  int QuietMs;  // before the decoder is asked
};

class Decoding {
 public:
  explicit Decoding(const Terminal& t) : decoder_(t.Table, t.PasteStart, t.PasteEnd) {}

  void Feed(std::string_view bytes) {
    decoder_.Feed(bytes);
    fed_ += bytes.size();
  }

  // Asks for keys the way the terminal console does: until told to wait or
  // that nothing is left.
  void Drain(int quietMs) {
    for (;;) {
      const DecodeStep step = decoder_.Next(quietMs);
      switch (step.What) {
        case DecodeStep::Kind::Key:
          RequireValid(step.Key, decoder_.InPaste());
          keys_.push_back(step.Key);
          // Every key takes at least one byte, so the loop ends.
          Require(keys_.size() <= fed_);
          continue;
        case DecodeStep::Kind::Wait:
          // A wait is only for bytes still to come, never past the delay.
          Require(decoder_.HasPending());
          Require(quietMs < kEscDelayMs);
          Require(step.WaitMs >= 1 && step.WaitMs <= kEscDelayMs && quietMs + step.WaitMs >= kEscDelayMs);
          return;
        case DecodeStep::Kind::Idle:
          Require(!decoder_.HasPending());
          return;
      }
    }
  }

  // Once the input has been quiet for the delay, everything pending is
  // delivered or dropped.
  void Settle() {
    Drain(kEscDelayMs);
    Require(!decoder_.HasPending());
  }

  const std::vector<KeyEvent>& Keys() const { return keys_; }

 private:
  KeyDecoder decoder_;
  size_t fed_ = 0;
  std::vector<KeyEvent> keys_;
};

bool SameKeys(const std::vector<KeyEvent>& a, const std::vector<KeyEvent>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].What != b[i].What || a[i].Code != b[i].Code) return false;
  return true;
}

}  // namespace

// Undefined behaviour is a finding like a crash, not a line in the log.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Terminal& terminal = TerminalFor(data[0] % std::size(kTerms));
  // Each read: a length byte, a quiet-time byte, then the bytes read.
  std::vector<Read> reads;
  std::string all;
  for (size_t at = 1; at < size;) {
    const size_t length = data[at] % 32;
    const int quiet = at + 1 < size ? data[at + 1] % 64 : 0;
    at += 2;
    const size_t taken = std::min(length, size - std::min(at, size));
    reads.push_back({std::string_view(reinterpret_cast<const char*>(data) + at, taken), quiet});
    all.append(reads.back().Bytes);
    at += taken;
  }

  Decoding arbitrary(terminal);
  for (const Read& read : reads) {
    arbitrary.Feed(read.Bytes);
    arbitrary.Drain(read.QuietMs);
  }
  arbitrary.Settle();

  // Reads that follow each other within the delay make the same keys as
  // one read of all their bytes.
  Decoding quick(terminal);
  for (const Read& read : reads) {
    quick.Feed(read.Bytes);
    quick.Drain(read.QuietMs % kEscDelayMs);
  }
  quick.Settle();
  Decoding whole(terminal);
  whole.Feed(all);
  whole.Settle();
  Require(SameKeys(quick.Keys(), whole.Keys()));
  return 0;
}
