// Terminal input bytes turned into PC keys: the key sequences of the terminal
// in a table, and a decoder that is told how long the input has been quiet
// instead of reading a clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "terminal/input/input_charset.h"
#include "terminal/input/sequence_lexer.h"
#include "terminal/terminal_caps.h"
#include "terminal/input/terminal_reply.h"

// How long a lone Esc waits for the rest of a sequence. Terminals send a key's
// sequence in one write, so a short wait tells them apart from a typed Esc.
constexpr int kEscDelayMs = 25;
// Once a sequence has begun (more than its Esc has come: a key's, a paste
// end, an answer of the terminal), or a UTF-8 character, its rest may trail
// behind on a slow link: it gets this long (or the Esc delay, if that is
// longer).
constexpr int kSlowSequenceMs = 500;
// A paste whose end never came is over after the input has been quiet this
// long, so that a lost end cannot hold the keyboard.
constexpr int kPasteQuietMs = 2000;

// The Esc delay the ESCDELAY environment variable asks for, in milliseconds
// (decimal digits only); kEscDelayMs for a null, empty, non-numeric, negative
// or absurdly large (over 10 s) value.
int EscDelayFromEnvironment(const char* value);

struct KeySequence {
  std::string Bytes;
  KeyEvent Key;
};

// The terminal's own key strings first, then the usual xterm, vt220, rxvt and
// Linux console ones, so keys work where terminfo leaves them out.
std::vector<KeySequence> BuildKeyTable(const TerminalCaps& caps);

struct DecodeStep {
  enum class Kind {
    Key,    // a key was typed
    Reply,  // the terminal answered a query
    Wait,   // need more: the front bytes may be the start of a longer sequence
    Idle,   // nothing left to decode
    // Bytes were taken that make nothing to hand out (dropped, or the start
    // of a paste or an answer); the decoder goes on, Next never returns it.
    Consumed,
  };
  Kind What = Kind::Idle;
  KeyEvent Key;         // for Key
  TerminalReply Reply;  // for Reply
  int WaitMs = 0;       // for Wait: call again after this much more quiet
};

// The marks around a bracketed paste where terminfo does not name them.
inline constexpr const char* kPasteStart = "\x1b[200~";
inline constexpr const char* kPasteEnd = "\x1b[201~";

class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<KeySequence> table, std::string pasteStart = kPasteStart,
                      std::string pasteEnd = kPasteEnd);

  void Feed(std::string_view bytes);
  // The next key or terminal answer from the bytes fed so far; bytes that
  // make neither are dropped on the way. Call it until it says Wait or Idle.
  //
  // quietMs is how long the input has been dry: measured from the moment
  // the caller last found no input waiting (not from the last read). With
  // inputWaiting true the caller knows more bytes are ready to be read:
  // nothing is then settled by time, and a partial sequence returns Wait
  // (read, Feed, call again). Otherwise a lone Esc becomes the Esc key once
  // quietMs reaches the Esc delay; a longer partial sequence (the start of
  // a key, a paste end or an answer of the terminal) and a partial UTF-8
  // character get kSlowSequenceMs, or the Esc delay if that is longer, and
  // are then taken as the Alt key of its first two bytes (ESC [, ESC O,
  // ESC P) or dropped, never typed as text. A paste without
  // its end is left after kPasteQuietMs. Wait says how much more quiet
  // settles the next thing (call again after at most WaitMs, with the
  // longer quiet time); while a paste is open it comes with nothing pending.
  //
  // A backend reads what the terminal holds before it asks with
  // inputWaiting false (a poll with no timeout that finds nothing), and
  // counts quietMs from that poll; a Wait then bounds its next poll.
  //
  // The mouse's reports, in the SGR form (mode 1006) and the X10 one, come
  // out as the Mouse key for a left press or a wheel turn, with the
  // terminal cell; releases and other buttons are dropped, and a report
  // cut short or malformed goes whole, never typed as text.
  //
  // Answers to the start-up queries (XTVERSION, DA1, DA2, DECRPM, see
  // TerminalReply) come out as Reply wherever they fall in the input,
  // also inside a paste, and are never keys. Ctrl-C is the Break key
  // wherever it falls: inside a paste, an unfinished sequence or answer,
  // and after an Esc (Alt-Ctrl-C).
  DecodeStep Next(int quietMs, bool inputWaiting = false);
  bool InPaste() const { return inPaste_; }
  // Bytes not decoded yet, or an answer of the terminal still open.
  bool HasPending() const { return !Pending().empty() || (open_ && open_->Reply); }

  // The wait of a lone Esc, in milliseconds (kEscDelayMs unless set; see
  // EscDelayFromEnvironment).
  void SetEscDelay(int ms);
  // The set typed bytes from 0x80 up are read in (UTF-8 unless set).
  void SetCharset(InputCharset charset) { charset_ = std::move(charset); }
  // The cursor's position has been asked for: until it or DA1 comes, a
  // position on the first row (CSI 1 ; Pc R, a function key's shape) is
  // taken as the answer too.
  void ExpectPosition() { positionAsked_ = true; }

 private:
  // The longest key of the table at the front, and whether a longer
  // sequence (a key, the paste start, an answer) may still be coming.
  struct FrontMatch {
    const KeySequence* Best = nullptr;
    bool LongerPossible = false;
  };
  FrontMatch MatchFront(std::string_view buf) const;
  DecodeStep NextInOpen();
  DecodeStep NextEscape();
  DecodeStep NextKeySequence();
  DecodeStep NextX10Mouse();
  DecodeStep NextInPaste();
  DecodeStep NextUtf8();
  DecodeStep NextSingleByte();
  DecodeStep NextHigh();
  bool StartReply();
  // The bytes fed and not decoded yet, and their dropping from the front.
  std::string_view Pending() const { return std::string_view(pending_).substr(at_); }
  void Drop(size_t n);
  // Whether a wait of delayMs for more input is over (see Next).
  bool Settled(int delayMs) const { return !inputWaiting_ && quietMs_ >= delayMs; }
  int SlowMs() const;

  // A sequence lexed as it arrives: an answer of the terminal (Reply), or
  // the rest of a key's sequence too long for any key, dropped.
  struct OpenSequence {
    SequenceLexer Lexer;
    bool Reply = false;
  };

  std::vector<KeySequence> table_;
  std::string pasteStart_;
  std::string pasteEnd_;
  std::string pending_;
  size_t at_ = 0;  // of pending_, decoded already
  bool inPaste_ = false;
  std::optional<OpenSequence> open_;
  int escDelayMs_ = kEscDelayMs;
  int quietMs_ = 0;  // of the current Next
  bool inputWaiting_ = false;
  InputCharset charset_;
  bool positionAsked_ = false;
};

// The Linux console sends the same bytes for Left and Ctrl-Left; its shift
// state (TIOCLINUX subcode 6) tells them apart.
KeyEvent ApplyLinuxShiftState(KeyEvent key, int shiftState);

// The decoder of a terminal: its key table and its paste marks.
KeyDecoder KeyDecoderFor(const TerminalCaps& caps);
