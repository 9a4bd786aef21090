// What the terminal sends, cut the ECMA-48 way: a control sequence (CSI or
// SS3, then a private marker, parameters, intermediates and a final byte) or
// a control string (DCS, OSC) up to its terminator; and the one reader of
// the decimal numbers the backend is given (parameters, versions, ESCDELAY).
// The key decoder and the reading of the terminal's answers both lex here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Introducer {
  Csi,  // ESC [
  Ss3,  // ESC O; keys send parameters here too (ESC O 5 D)
  Dcs,  // ESC P, a string: its header as a sequence's, then text up to ST
  Osc,  // ESC ], a string of text up to ST or BEL
};

// The introducer at the front of bytes; nothing when they start otherwise
// or hold only the Esc so far.
std::optional<Introducer> IntroducerAt(std::string_view bytes);

// A sequence as far as it has been lexed.
struct ControlSequence {
  Introducer Intro = Introducer::Csi;
  char Private = 0;           // '<', '=', '>' or '?' as the first byte
  std::string Params;         // parameter bytes after it (0x30-0x3F)
  std::string Intermediates;  // 0x20-0x2F
  char Final = 0;             // 0x40-0x7E; none for an OSC
  std::string Text;           // a string's text, after a DCS's final
  // More came than is kept (SequenceLexer::Rules::Keep); the rest was let go.
  bool Cut = false;
  // A parameter byte after an intermediate: lexed to its end all the same,
  // as terminals do, but no sequence anyone sends.
  bool Malformed = false;
};

// Lexes one sequence from just after its introducer, in as many pieces as
// the bytes arrive in: each call goes on where the one before stopped.
class SequenceLexer {
 public:
  struct Rules {
    // Bytes kept of the private marker, parameters, intermediates, a DCS's
    // final and the text together; the rest is lexed and let go, so that a
    // flood cannot grow what is held.
    size_t Keep = 256;
    // rxvt ends some keys with '$': for keys any byte from 0x20 that is no
    // parameter is the final.
    bool IntermediateEnds = false;
  };
  enum class Status {
    More,    // every byte given belongs to it (but a trailing Esc, below); the end is still to come
    Done,    // it ended within the bytes given
    Broken,  // the byte at Used belongs to no sequence: it is cut short there
  };
  struct Result {
    Status What = Status::More;
    size_t Used = 0;  // bytes of it, from the front of those given
  };

  SequenceLexer(Introducer intro, Rules rules);
  // An Esc at the end of a string's bytes is left unused until the byte
  // after it tells whether it is the terminator: give it again then.
  Result Lex(std::string_view bytes);
  const ControlSequence& Sequence() const { return seq_; }

 private:
  enum class Phase { Params, Intermediates, Text };
  Status TakeHeader(unsigned char c);
  // Counts one more byte kept; false (and Cut) past the bound.
  bool Room();
  void Keep(std::string& field, char c);

  Rules rules_;
  Phase phase_ = Phase::Params;
  size_t kept_ = 0;
  ControlSequence seq_;
};

// A decimal number at the front of text: its value, which stops growing at
// `most` however many digits follow, and how many digits were read.
struct Decimal {
  int Value = 0;
  size_t Digits = 0;
};
Decimal ReadDecimal(std::string_view text, int most);
// The whole of text as one decimal number, digits only; nothing when empty
// or when another byte is in it. The value stops growing at `most`.
std::optional<int> DecimalNumber(std::string_view text, int most);
// Parameters as ECMA-48 writes them, split at ';'; an empty one is `empty`,
// and what follows the last ';' counts only when it is not empty. Nothing
// when a byte is neither a digit nor ';'. Values stop growing at `most`.
std::optional<std::vector<int>> ReadParameters(std::string_view text, int empty, int most);
