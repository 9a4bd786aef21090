// Key decoding for the terminal backend: tables from terminfo names and the
// usual sequences to PC keys, and one pure step function over a byte buffer.
#include "terminal/input/terminal_keys.h"

#include <algorithm>
#include <optional>

#include "console/key_names.h"
#include "terminal/cp437.h"
#include "terminal/input/sequence_lexer.h"

namespace {

using Kind = KeyEvent::Kind;

// PC codes of keys the toolkit has no name for; a PC keyboard delivers them,
// so the terminal does too and the program ignores what it does not use.
constexpr uint8_t kCtrlPgDn = 118;
constexpr uint8_t kCtrlHome = 119;
constexpr uint8_t kCtrlPgUp = 132;
constexpr uint8_t kShiftF1 = 84;  // then F2..F10
constexpr uint8_t kCtrlF1 = 94;
constexpr uint8_t kAltF1 = 104;
constexpr uint8_t kShiftF11 = 135;  // then F12
constexpr uint8_t kCtrlF11 = 137;
constexpr uint8_t kAltF11 = 139;
constexpr uint8_t kAltBackspace = 14;
constexpr uint8_t kCtrlAt = 3;
constexpr uint8_t kCtrlC = 3;  // Ctrl-Break on the PC, always  // Ctrl-@ arrives as NUL, which PC keyboards send as extended 3

struct CapKey {
  Cap Name;
  KeyEvent Key;
};

struct UsualKey {
  const char* Bytes;
  KeyEvent Key;
};

constexpr CapKey kCapKeys[] = {
    {Cap::kcuu1, Ext(Scan::Up)},     {Cap::kcud1, Ext(Scan::Down)},       {Cap::kcub1, Ext(Scan::Left)},
    {Cap::kcuf1, Ext(Scan::Right)},  {Cap::khome, Ext(Scan::Home)},       {Cap::kend, Ext(Scan::End)},
    {Cap::kich1, Ext(Scan::Ins)},    {Cap::kdch1, Ext(Scan::Del)},        {Cap::kpp, Ext(Scan::PgUp)},
    {Cap::knp, Ext(Scan::PgDn)},     {Cap::kcbt, Ext(Scan::ShiftTab)},    {Cap::kcbt2, Ext(Scan::ShiftTab)},
    {Cap::kLFT5, Ext(Scan::CtrlLeft)}, {Cap::kRIT5, Ext(Scan::CtrlRight)}, {Cap::kEND5, Ext(Scan::CtrlEnd)},
    {Cap::kHOM5, Ext(kCtrlHome)},    {Cap::ka1, Ext(Scan::Home)},         {Cap::ka3, Ext(Scan::PgUp)},
    {Cap::kc1, Ext(Scan::End)},      {Cap::kc3, Ext(Scan::PgDn)},         {Cap::kbs, Ord(Key::Backspace)},
    {Cap::kent, Ord(Key::Enter)},       {Cap::kf1, Ext(Scan::F1)},           {Cap::kf2, Ext(Scan::F1 + 1)},
    {Cap::kf3, Ext(Scan::F1 + 2)},   {Cap::kf4, Ext(Scan::F1 + 3)},       {Cap::kf5, Ext(Scan::F1 + 4)},
    {Cap::kf6, Ext(Scan::F1 + 5)},   {Cap::kf7, Ext(Scan::F1 + 6)},       {Cap::kf8, Ext(Scan::F1 + 7)},
    {Cap::kf9, Ext(Scan::F1 + 8)},   {Cap::kf10, Ext(Scan::F1 + 9)},      {Cap::kf11, Ext(Scan::F11)},
    {Cap::kf12, Ext(Scan::F12)},
};

// Sequences of the common terminals in both cursor-key modes; the generic
// CSI reading below covers the modifier variants of most of them.
constexpr UsualKey kUsualKeys[] = {
    {"\x1b[A", Ext(Scan::Up)},         {"\x1bOA", Ext(Scan::Up)},
    {"\x1b[B", Ext(Scan::Down)},       {"\x1bOB", Ext(Scan::Down)},
    {"\x1b[C", Ext(Scan::Right)},      {"\x1bOC", Ext(Scan::Right)},
    {"\x1b[D", Ext(Scan::Left)},       {"\x1bOD", Ext(Scan::Left)},
    {"\x1b[H", Ext(Scan::Home)},       {"\x1bOH", Ext(Scan::Home)},
    {"\x1b[1~", Ext(Scan::Home)},      {"\x1b[7~", Ext(Scan::Home)},
    {"\x1b[F", Ext(Scan::End)},        {"\x1bOF", Ext(Scan::End)},
    {"\x1b[4~", Ext(Scan::End)},       {"\x1b[8~", Ext(Scan::End)},
    {"\x1b[2~", Ext(Scan::Ins)},       {"\x1b[3~", Ext(Scan::Del)},
    {"\x1b[5~", Ext(Scan::PgUp)},      {"\x1b[6~", Ext(Scan::PgDn)},
    {"\x1b[Z", Ext(Scan::ShiftTab)},   {"\x1bOM", Ord(Key::Enter)},
    {"\x1bOP", Ext(Scan::F1)},         {"\x1bOQ", Ext(Scan::F1 + 1)},
    {"\x1bOR", Ext(Scan::F1 + 2)},     {"\x1bOS", Ext(Scan::F1 + 3)},
    {"\x1b[[A", Ext(Scan::F1)},        {"\x1b[[B", Ext(Scan::F1 + 1)},
    {"\x1b[[C", Ext(Scan::F1 + 2)},    {"\x1b[[D", Ext(Scan::F1 + 3)},
    {"\x1b[[E", Ext(Scan::F1 + 4)},    {"\x1b[1;5D", Ext(Scan::CtrlLeft)},
    {"\x1b[1;5C", Ext(Scan::CtrlRight)}, {"\x1b[1;5F", Ext(Scan::CtrlEnd)},
    {"\x1b[1;5H", Ext(kCtrlHome)},     {"\x1b[5D", Ext(Scan::CtrlLeft)},
    {"\x1b[5C", Ext(Scan::CtrlRight)}, {"\x1bOd", Ext(Scan::CtrlLeft)},
    {"\x1bOc", Ext(Scan::CtrlRight)},  {"\x1b[8^", Ext(Scan::CtrlEnd)},
    {"\x1b[7^", Ext(kCtrlHome)},
};

// Alt with a letter, digit or punctuation key gives the PC's Alt scan codes.
constexpr uint8_t kAltLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

std::optional<KeyEvent> AltKey(uint8_t c) {
  if (c >= 'a' && c <= 'z') return Ext(kAltLetters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return Ext(kAltLetters[c - 'A']);
  if (c >= '1' && c <= '9') return Ext(static_cast<uint8_t>(120 + (c - '1')));
  if (c == '0') return Ext(129);
  if (c == '-') return Ext(130);
  if (c == '=') return Ext(131);
  if (c == 127 || c == Key::Backspace) return Ext(kAltBackspace);
  constexpr std::string_view kPunctuation = "[];'`\\,./";
  constexpr uint8_t kPunctuationScans[] = {26, 27, 39, 40, 41, 43, 51, 52, 53};
  const auto at = kPunctuation.find(static_cast<char>(c));
  if (at != std::string_view::npos) return Ext(kPunctuationScans[at]);
  return std::nullopt;
}

KeyEvent PlainKey(uint8_t c) {
  if (c == kCtrlC) return BreakKey();
  if (c == 127) return Ord(Key::Backspace);
  if (c == 0) return Ext(kCtrlAt);
  return Ord(c);
}

constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;

KeyEvent FunctionKey(int n, int mods) {
  const bool low = n <= 10;
  const int index = low ? n - 1 : n - 11;
  auto code = [&](uint8_t lowBase, uint8_t highBase) {
    return Ext(static_cast<uint8_t>((low ? lowBase : highBase) + index));
  };
  if (mods & kCtrl) return code(kCtrlF1, kCtrlF11);
  if (mods & kAlt) return code(kAltF1, kAltF11);
  if (mods & kShift) return code(kShiftF1, kShiftF11);
  return code(Scan::F1, Scan::F11);
}

KeyEvent WithCtrl(KeyEvent key, int mods) {
  if (!(mods & kCtrl)) return key;
  switch (key.Code) {
    case Scan::Left: return Ext(Scan::CtrlLeft);
    case Scan::Right: return Ext(Scan::CtrlRight);
    case Scan::End: return Ext(Scan::CtrlEnd);
    case Scan::Home: return Ext(kCtrlHome);
    case Scan::PgUp: return Ext(kCtrlPgUp);
    case Scan::PgDn: return Ext(kCtrlPgDn);
    default: return key;
  }
}

// The key of a vt220-style "ESC [ n ~" sequence. rxvt and the Linux console
// number Shift-F3 to Shift-F10 on from 25.
std::optional<KeyEvent> TildeKey(int n, int mods) {
  switch (n) {
    case 1: case 7: return WithCtrl(Ext(Scan::Home), mods);
    case 2: return Ext(Scan::Ins);
    case 3: return Ext(Scan::Del);
    case 4: case 8: return WithCtrl(Ext(Scan::End), mods);
    case 5: return WithCtrl(Ext(Scan::PgUp), mods);
    case 6: return WithCtrl(Ext(Scan::PgDn), mods);
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(n - 10, mods);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(n - 11, mods);
    case 23: case 24: return FunctionKey(n - 12, mods);
    case 25: case 26: return FunctionKey(n - 22, mods | kShift);
    case 28: case 29: return FunctionKey(n - 23, mods | kShift);
    case 31: case 32: case 33: case 34: return FunctionKey(n - 24, mods | kShift);
    default: return std::nullopt;
  }
}

std::optional<KeyEvent> LetterKey(char final, int mods) {
  switch (final) {
    case 'A': return Ext(Scan::Up);
    case 'B': return Ext(Scan::Down);
    case 'C': return WithCtrl(Ext(Scan::Right), mods);
    case 'D': return WithCtrl(Ext(Scan::Left), mods);
    case 'H': return WithCtrl(Ext(Scan::Home), mods);
    case 'F': return WithCtrl(Ext(Scan::End), mods);
    case 'Z': return Ext(Scan::ShiftTab);
    case 'P': case 'Q': case 'R': case 'S': return FunctionKey(final - 'P' + 1, mods);
    default: return std::nullopt;
  }
}

// The keypad in application mode, as rxvt and others send it: ESC O p is 0.
std::optional<KeyEvent> KeypadKey(char final) {
  constexpr std::string_view kFinals = "pqrstuvwxynkmjoXM";
  constexpr std::string_view kChars = "0123456789.+-*/=\r";
  const auto at = kFinals.find(final);
  if (at == std::string_view::npos) return std::nullopt;
  return Ord(static_cast<uint8_t>(kChars[at]));
}

constexpr int kLargestParameter = 99999;
// ESCDELAY beyond this is no delay anyone means.
constexpr int kLongestEscDelayMs = 10000;
// No key's sequence is longer; a longer one still coming is garbage, and
// collecting it would let the pending bytes grow without end.
constexpr size_t kLongestSequence = 64;

// A sequence the table does not know, read the xterm way: parameters, with
// the modifier (1 + shift 1, alt 2, ctrl 4) as the second one.
std::optional<KeyEvent> GenericKey(const ControlSequence& seq) {
  if (seq.Private != 0) return std::nullopt;
  const std::optional<std::vector<int>> read = ReadParameters(seq.Params, 1, kLargestParameter + 1);
  // No key has a number this large.
  if (!read || std::any_of(read->begin(), read->end(), [](int p) { return p > kLargestParameter; }))
    return std::nullopt;
  const std::vector<int>& params = *read;
  const char final = seq.Final;
  int mods = 0;
  if (params.size() >= 2) {
    mods = params[1] - 1;
  } else if (params.size() == 1 && final != '~' && final != '^' && final != '$' && final != '@') {
    mods = params[0] - 1;  // old xterm and SS3 forms: ESC [ 5 D, ESC O 5 D
  }
  if (mods < 0) mods = 0;
  if (seq.Intro == Introducer::Ss3) {
    if (final >= 'a' && final <= 'd') return LetterKey(static_cast<char>(final - 'a' + 'A'), mods | kCtrl);
    if (auto key = LetterKey(final, mods)) return key;
    return KeypadKey(final);
  }
  switch (final) {
    case '~': return TildeKey(params.empty() ? 0 : params[0], mods);
    case '^': return TildeKey(params.empty() ? 0 : params[0], mods | kCtrl);
    case '@': return TildeKey(params.empty() ? 0 : params[0], mods | kCtrl | kShift);
    case '$': return TildeKey(params.empty() ? 0 : params[0], mods | kShift);
    case 'a': case 'b': case 'c': case 'd':
      return LetterKey(static_cast<char>(final - 'a' + 'A'), mods);  // rxvt Shift-arrows
    default: return LetterKey(final, mods);
  }
}

// The mouse's reports (modes 1000 and 1006, or the X10 encoding of 1000
// alone): the button with Shift, Meta and Ctrl added as 4, 8 and 16, the
// wheel as buttons 64 and 65, and the terminal cell. A press of the left
// button is a click and the wheel turns; releases, the other buttons and
// anything else a terminal may report mean nothing here: none.
std::optional<KeyEvent> MouseReportKey(int button, int column, int row, bool press) {
  constexpr int kModifiers = 4 | 8 | 16;
  if (!press || column < 1 || row < 1 || column > 255 || row > 255) return std::nullopt;
  const auto at = [&](uint8_t scan) { return MouseKey(scan, static_cast<uint8_t>(column), static_cast<uint8_t>(row)); };
  switch (button & ~kModifiers) {
    case 0: return at(Scan::MouseClick);
    case 64: return at(Scan::WheelUp);
    case 65: return at(Scan::WheelDown);
    default: return std::nullopt;
  }
}

// CSI < Pb ; Px ; Py M for a press, m for a release.
std::optional<KeyEvent> SgrMouseKey(const ControlSequence& seq) {
  if (seq.Malformed || !seq.Intermediates.empty() || (seq.Final != 'M' && seq.Final != 'm')) return std::nullopt;
  const std::optional<std::vector<int>> params = ReadParameters(seq.Params, 0, 99999);
  if (!params || params->size() != 3) return std::nullopt;
  return MouseReportKey((*params)[0], (*params)[1], (*params)[2], seq.Final == 'M');
}

// The X10 encoding: ESC [ M and three bytes, each its number + 32.
constexpr std::string_view kX10Mouse = "\x1b[M";
constexpr size_t kX10Length = 6;

DecodeStep StepOf(DecodeStep::Kind kind) {
  DecodeStep step;
  step.What = kind;
  return step;
}

DecodeStep KeyStep(KeyEvent key) {
  DecodeStep step = StepOf(DecodeStep::Kind::Key);
  step.Key = key;
  return step;
}

DecodeStep WaitStep(int ms) {
  DecodeStep step = StepOf(DecodeStep::Kind::Wait);
  step.WaitMs = ms;
  return step;
}

const DecodeStep kConsumed = StepOf(DecodeStep::Kind::Consumed);

// The answers to the start-up queries open with these: XTVERSION's DCS,
// DECRQSS's (valid or not), the private CSI of DA1 and DECRPM, and DA2's.
// No key begins so.
constexpr std::string_view kReplyIntros[] = {"\x1bP>", "\x1bP1$", "\x1bP0$", "\x1b[?", "\x1b[>"};
// An answer's text and numbers are kept up to this length, the rest of it
// absorbed as it arrives.
constexpr size_t kLongestReply = 256;
// How an answer is lexed: its private marker is kept beside the rest.
constexpr SequenceLexer::Rules kReplyRules{.Keep = kLongestReply + 1};
// How a key's sequence is lexed: its introducer (two bytes) and parameters
// together never longer than any key's.
constexpr SequenceLexer::Rules kKeyRules{.Keep = kLongestSequence - 2, .IntermediateEnds = true};

// The answer that a complete sequence makes; nothing for one this program
// did not ask for.
std::optional<TerminalReply> ReadReply(const ControlSequence& seq) {
  if (seq.Malformed) return std::nullopt;
  TerminalReply reply;
  if (seq.Intro == Introducer::Dcs && seq.Final == 'r') {
    if (seq.Intermediates != "$" || (seq.Params != "1" && seq.Params != "0")) return std::nullopt;
    reply.What = TerminalReply::Kind::CursorStyle;
    // Only the setting asked about counts: Ps, then SP q.
    const std::string_view text = seq.Text;
    const std::optional<int> style =
        text.size() > 2 && text.substr(text.size() - 2) == " q" ? DecimalNumber(text.substr(0, text.size() - 2), kLargestParameter)
                                                                : std::nullopt;
    if (seq.Params == "1" && style) reply.Params = {*style};
    return reply;
  }
  if (seq.Intro == Introducer::Dcs) {
    if (seq.Final != '|' || !seq.Params.empty() || !seq.Intermediates.empty()) return std::nullopt;
    reply.What = TerminalReply::Kind::Version;
    reply.Text = seq.Text;
    return reply;
  }
  if (seq.Private == '?' && seq.Final == 'y' && seq.Intermediates == "$") {
    reply.What = TerminalReply::Kind::Mode;
  } else if (seq.Final == 'c' && seq.Intermediates.empty()) {
    reply.What = seq.Private == '?' ? TerminalReply::Kind::PrimaryAttributes : TerminalReply::Kind::SecondaryAttributes;
  } else {
    return std::nullopt;
  }
  std::optional<std::vector<int>> params = ReadParameters(seq.Params, 0, kLargestParameter);
  if (!params || (reply.What == TerminalReply::Kind::Mode && params->size() != 2)) return std::nullopt;
  reply.Params = std::move(*params);
  return reply;
}

// The cursor's position asked for at start: a row and a column, the row
// past the first, where a function key with modifiers would have 1, unless
// the position has been asked for and not answered yet.
std::optional<TerminalReply> CursorPositionReply(const ControlSequence& seq, bool asked) {
  if (seq.Intro != Introducer::Csi || seq.Private != 0 || seq.Final != 'R' || !seq.Intermediates.empty())
    return std::nullopt;
  std::optional<std::vector<int>> params = ReadParameters(seq.Params, 0, kLargestParameter);
  if (!params || params->size() != 2 || ((*params)[0] < 2 && !asked)) return std::nullopt;
  TerminalReply reply;
  reply.What = TerminalReply::Kind::CursorPosition;
  reply.Params = std::move(*params);
  return reply;
}

// A whole CSI or SS3 sequence: the cursor's position where one was asked
// for, else the key it is, if any.
DecodeStep FinishedSequence(const ControlSequence& seq, bool& positionAsked) {
  if (std::optional<TerminalReply> position = CursorPositionReply(seq, positionAsked)) {
    positionAsked = false;
    DecodeStep step = StepOf(DecodeStep::Kind::Reply);
    step.Reply = std::move(*position);
    return step;
  }
  const std::optional<KeyEvent> key = seq.Private == '<' ? SgrMouseKey(seq) : GenericKey(seq);
  return key ? KeyStep(*key) : kConsumed;  // else a key this program has no use for
}

bool ProperPrefix(std::string_view whole, std::string_view part) {
  return whole.size() > part.size() && whole.substr(0, part.size()) == part;
}

}  // namespace

int EscDelayFromEnvironment(const char* value) {
  if (value == nullptr) return kEscDelayMs;
  const std::optional<int> ms = DecimalNumber(value, kLongestEscDelayMs + 1);
  return ms && *ms <= kLongestEscDelayMs ? *ms : kEscDelayMs;
}

std::vector<KeySequence> BuildKeyTable(const TerminalCaps& caps) {
  std::vector<KeySequence> table;
  auto add = [&](std::string bytes, KeyEvent key) {
    // Single bytes are decoded as typed characters; only sequences belong here.
    if (bytes.size() < 2 || bytes[0] != '\x1b') return;
    const bool known = std::any_of(table.begin(), table.end(), [&](const KeySequence& k) { return k.Bytes == bytes; });
    if (!known) table.push_back({std::move(bytes), key});
  };
  for (const CapKey& k : kCapKeys) add(caps.Get(k.Name), k.Key);
  for (const UsualKey& k : kUsualKeys) add(k.Bytes, k.Key);
  return table;
}

KeyDecoder KeyDecoderFor(const TerminalCaps& caps) {
  return KeyDecoder(BuildKeyTable(caps), caps.Has(Cap::PS) ? caps.Get(Cap::PS) : kPasteStart,
                    caps.Has(Cap::PE) ? caps.Get(Cap::PE) : kPasteEnd);
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> table, std::string pasteStart, std::string pasteEnd)
    : table_(std::move(table)), pasteStart_(std::move(pasteStart)), pasteEnd_(std::move(pasteEnd)) {}

void KeyDecoder::SetEscDelay(int ms) { escDelayMs_ = std::clamp(ms, 0, kLongestEscDelayMs); }

int KeyDecoder::SlowMs() const { return std::max(kSlowSequenceMs, escDelayMs_); }

void KeyDecoder::Feed(std::string_view bytes) {
  pending_.erase(0, at_);
  at_ = 0;
  pending_.append(bytes);
}

void KeyDecoder::Drop(size_t n) {
  at_ = std::min(pending_.size(), at_ + n);
  if (at_ < pending_.size()) return;
  pending_.clear();
  at_ = 0;
}

DecodeStep KeyDecoder::Next(int quietMs, bool inputWaiting) {
  quietMs_ = std::max(0, quietMs);
  inputWaiting_ = inputWaiting;
  for (;;) {
    DecodeStep step;
    if (open_) {
      step = NextInOpen();
    } else if (Pending().empty()) {
      break;
    } else {
      const auto c = static_cast<uint8_t>(Pending()[0]);
      if (inPaste_) {
        step = NextInPaste();
      } else if (c == 0x1b) {
        step = NextEscape();
      } else if (c < 0x80) {
        Drop(1);
        step = KeyStep(PlainKey(c));
      } else {
        step = NextHigh();
      }
    }
    if (step.What == DecodeStep::Kind::Consumed) continue;
    if (step.What == DecodeStep::Kind::Idle) break;
    if (step.What == DecodeStep::Kind::Wait) step.WaitMs = std::max(1, step.WaitMs - quietMs_);
    return step;
  }
  // The rest of an over-long sequence that never came is no longer awaited.
  if (open_ && !open_->Reply && Settled(SlowMs())) open_.reset();
  if (inPaste_) {
    const int pasteQuietMs = std::max(kPasteQuietMs, SlowMs());
    if (!Settled(pasteQuietMs)) return WaitStep(std::max(1, pasteQuietMs - quietMs_));
    inPaste_ = false;
  }
  return {};
}

// Opens an answer of the terminal when its introducer is at the front.
bool KeyDecoder::StartReply() {
  const std::string_view buf = Pending();
  for (std::string_view intro : kReplyIntros) {
    if (buf.substr(0, intro.size()) != intro) continue;
    // The lexer takes the private marker after the introducer.
    open_.emplace(OpenSequence{SequenceLexer(*IntroducerAt(intro), kReplyRules), true});
    Drop(2);
    return true;
  }
  return false;
}

// Lexes on in an open sequence: an answer, which comes out as a reply when
// it is one this program asked for, or the rest of an over-long key's,
// dropped. A byte that cuts it short is then read afresh.
DecodeStep KeyDecoder::NextInOpen() {
  const SequenceLexer::Result lexed = open_->Lexer.Lex(Pending());
  Drop(lexed.Used);
  if (lexed.What == SequenceLexer::Status::More) {
    if (!open_->Reply) return {};
    if (!Settled(SlowMs())) return WaitStep(SlowMs());
    Drop(Pending().size());  // at most the Esc of a terminator that never came
    open_.reset();
    return kConsumed;
  }
  std::optional<TerminalReply> reply;
  if (lexed.What == SequenceLexer::Status::Done && open_->Reply) reply = ReadReply(open_->Lexer.Sequence());
  open_.reset();
  if (!reply) return kConsumed;
  // DA1 answers the last query: a position not answered by then never comes.
  if (reply->What == TerminalReply::Kind::PrimaryAttributes) positionAsked_ = false;
  DecodeStep step = StepOf(DecodeStep::Kind::Reply);
  step.Reply = std::move(*reply);
  return step;
}

// A CSI or SS3 sequence the table does not hold in full at the front.
DecodeStep KeyDecoder::NextKeySequence() {
  const std::string_view buf = Pending();
  SequenceLexer lexer(buf[1] == '[' ? Introducer::Csi : Introducer::Ss3, kKeyRules);
  const SequenceLexer::Result lexed = lexer.Lex(buf.substr(2));
  // Past any key's length it is dropped, whether its end has come or not,
  // so that split and whole reads agree; the rest is dropped as it comes.
  if (lexer.Sequence().Cut) {
    Drop(2 + lexed.Used);
    if (lexed.What == SequenceLexer::Status::More) open_.emplace(OpenSequence{std::move(lexer), false});
    return kConsumed;
  }
  switch (lexed.What) {
    case SequenceLexer::Status::More:
      if (!Settled(SlowMs())) return WaitStep(SlowMs());
      Drop(buf.size());  // the rest of it never came
      return kConsumed;
    case SequenceLexer::Status::Done:
      Drop(2 + lexed.Used);
      return FinishedSequence(lexer.Sequence(), positionAsked_);
    case SequenceLexer::Status::Broken:
      // A mouse report cut short goes whole, never as text; the byte that
      // cut it (Ctrl-C, the Esc of what follows) is read afresh.
      if (lexer.Sequence().Private == '<') {
        Drop(2 + lexed.Used);
        return kConsumed;
      }
      break;
  }
  // A byte that no sequence holds: Alt-[ or Alt-O typed by hand, then it.
  Drop(2);
  return KeyStep(*AltKey(static_cast<uint8_t>(buf[1])));
}

// Its three bytes may be anything from 32 up (a column past 95 is a byte
// from 128), so they are taken raw, not as characters; only Ctrl-C and an
// Esc cut the report short, and are then read afresh.
DecodeStep KeyDecoder::NextX10Mouse() {
  const std::string_view buf = Pending();
  for (size_t i = kX10Mouse.size(); i < std::min(buf.size(), kX10Length); ++i) {
    if (buf[i] != kCtrlC && buf[i] != '\x1b') continue;
    Drop(i);
    return kConsumed;
  }
  if (buf.size() < kX10Length) {
    if (!Settled(SlowMs())) return WaitStep(SlowMs());
    Drop(buf.size());  // the rest of it never came
    return kConsumed;
  }
  auto number = [&](size_t i) { return static_cast<uint8_t>(buf[i]) - 32; };
  const std::optional<KeyEvent> key = MouseReportKey(number(3), number(4), number(5), (number(3) & 3) != 3);
  Drop(kX10Length);
  return key ? KeyStep(*key) : kConsumed;
}

KeyDecoder::FrontMatch KeyDecoder::MatchFront(std::string_view buf) const {
  FrontMatch match;
  match.LongerPossible = ProperPrefix(pasteStart_, buf);
  for (std::string_view intro : kReplyIntros) match.LongerPossible = match.LongerPossible || ProperPrefix(intro, buf);
  for (const KeySequence& k : table_) {
    if (buf.substr(0, k.Bytes.size()) == k.Bytes) {
      if (!match.Best || k.Bytes.size() > match.Best->Bytes.size()) match.Best = &k;
    } else if (ProperPrefix(k.Bytes, buf)) {
      match.LongerPossible = true;
    }
  }
  return match;
}

DecodeStep KeyDecoder::NextEscape() {
  const std::string_view buf = Pending();
  const FrontMatch match = MatchFront(buf);
  const KeySequence* best = match.Best;
  // A lone Esc is most likely the key; the rest of a sequence begun may
  // trail behind on a slow link.
  const int delay = buf.size() == 1 ? escDelayMs_ : SlowMs();
  if (match.LongerPossible && !Settled(delay)) return WaitStep(delay);
  if (buf.substr(0, pasteStart_.size()) == pasteStart_) {
    Drop(pasteStart_.size());
    inPaste_ = true;
    return kConsumed;
  }
  if (StartReply()) return kConsumed;
  if (best) {
    const KeyEvent key = best->Key;
    Drop(best->Bytes.size());
    return KeyStep(key);
  }
  if (buf.size() == 1) {
    Drop(1);
    return KeyStep(Ord(Key::Esc));
  }
  if (buf.substr(0, kX10Mouse.size()) == kX10Mouse) return NextX10Mouse();
  const auto second = static_cast<uint8_t>(buf[1]);
  if ((second == '[' || second == 'O') && buf.size() > 2) return NextKeySequence();
  if (second == 0x1b) {
    Drop(1);
    return KeyStep(Ord(Key::Esc));
  }
  // Alt with Ctrl-C, or Esc typed just before it, is Ctrl-C: it always
  // stops the program. Alt with a non-ASCII character keeps the character.
  if (second == kCtrlC || second >= 0x80) {
    Drop(1);
    return kConsumed;
  }
  Drop(2);
  if (auto key = AltKey(second)) return KeyStep(*key);
  return kConsumed;
}

DecodeStep KeyDecoder::NextInPaste() {
  const std::string_view buf = Pending();
  const auto c = static_cast<uint8_t>(buf[0]);
  if (c == 0x1b) {
    if (buf.substr(0, pasteEnd_.size()) == pasteEnd_) {
      Drop(pasteEnd_.size());
      inPaste_ = false;
      return kConsumed;
    }
    if (StartReply()) return kConsumed;
    bool partial = ProperPrefix(pasteEnd_, buf);
    for (std::string_view intro : kReplyIntros) partial = partial || ProperPrefix(intro, buf);
    if (partial) {
      if (!Settled(SlowMs())) return WaitStep(SlowMs());
      Drop(buf.size());  // a paste end cut short: dropped, never typed
      return kConsumed;
    }
  }
  if (c >= 0x80) return NextHigh();
  Drop(1);
  // Ctrl-C still stops the program; pasted line ends, tabs and escapes
  // would act as keys, so only text goes in.
  if (c == kCtrlC) return KeyStep(BreakKey());
  if (c < 0x20 || c == 0x7f) return kConsumed;
  return KeyStep(Ord(c));
}

DecodeStep KeyDecoder::NextHigh() { return charset_.IsUtf8() ? NextUtf8() : NextSingleByte(); }

DecodeStep KeyDecoder::NextSingleByte() {
  const auto code = charset_.Cp437(static_cast<uint8_t>(Pending()[0]));
  Drop(1);
  if (!code) return kConsumed;  // not in the character set: ignored
  return KeyStep(Ord(*code));
}

DecodeStep KeyDecoder::NextUtf8() {
  const Utf8Sequence sequence = ReadUtf8(Pending());
  if (sequence.Length == 0) {
    Drop(1);
    return kConsumed;
  }
  // The rest of a begun character may trail behind on a slow link, as the
  // rest of a begun sequence may.
  if (!sequence.Complete) {
    if (!Settled(SlowMs())) return WaitStep(SlowMs());
    Drop(1);
    return kConsumed;
  }
  Drop(sequence.Length);
  const auto code = Cp437FromUnicode(sequence.Ch);
  if (!code) return kConsumed;  // not in the character set: ignored
  return KeyStep(Ord(*code));
}

KeyEvent ApplyLinuxShiftState(KeyEvent key, int shiftState) {
  constexpr int kLinuxCtrlBit = 1 << 2;  // KG_CTRL
  if (key.What != Kind::Extended || !(shiftState & kLinuxCtrlBit)) return key;
  return WithCtrl(key, kCtrl);
}
