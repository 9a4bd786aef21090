// Terminal input bytes turned into PC keys: the key sequences of the terminal
// in a table, and a decoder that is told how long the input has been quiet
// instead of reading a clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "terminal/terminal_caps.h"

// How long a lone Esc waits for the rest of a sequence. Terminals send a key's
// sequence in one write, so a short wait tells them apart from a typed Esc.
constexpr int kEscDelayMs = 25;

struct KeySequence {
  std::string Bytes;
  KeyEvent Key;
};

// The terminal's own key strings first, then the usual xterm, vt220, rxvt and
// Linux console ones, so keys work where terminfo leaves them out.
std::vector<KeySequence> BuildKeyTable(const TerminalCaps& caps);

struct DecodeStep {
  enum class Kind { Key, Wait, Idle };
  Kind What = Kind::Idle;
  KeyEvent Key;    // for Key
  int WaitMs = 0;  // for Wait: call again after this much more quiet
};

class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<KeySequence> table, std::string pasteStart = "\x1b[200~",
                      std::string pasteEnd = "\x1b[201~");

  void Feed(std::string_view bytes) { pending_.append(bytes); }
  // The next key from the bytes fed so far. quietMs is the time since the
  // last byte arrived: an incomplete sequence waits for more until it
  // reaches kEscDelayMs. Bytes that make no key are dropped on the way.
  DecodeStep Next(int quietMs);
  bool InPaste() const { return inPaste_; }
  bool HasPending() const { return !pending_.empty(); }

 private:
  DecodeStep NextEscape(bool settled, bool& consumedOnly);
  DecodeStep NextInPaste(bool settled, bool& consumedOnly);
  DecodeStep NextUtf8(bool settled, bool& consumedOnly);
  bool DropOverlongSequence();

  std::vector<KeySequence> table_;
  std::string pasteStart_;
  std::string pasteEnd_;
  std::string pending_;
  bool inPaste_ = false;
  // The rest of an over-long sequence is dropped as it arrives.
  bool discarding_ = false;
};

// The Linux console sends the same bytes for Left and Ctrl-Left; its shift
// state (TIOCLINUX subcode 6) tells them apart.
KeyEvent ApplyLinuxShiftState(KeyEvent key, int shiftState);
