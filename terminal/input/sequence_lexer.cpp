#include "terminal/input/sequence_lexer.h"

#include <algorithm>

namespace {

constexpr unsigned char kEsc = 0x1b;
constexpr unsigned char kBel = 0x07;

bool IsParameter(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }
bool IsPrivateMarker(unsigned char c) { return c >= 0x3C && c <= 0x3F; }

}  // namespace

std::optional<Introducer> IntroducerAt(std::string_view bytes) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != kEsc) return std::nullopt;
  switch (bytes[1]) {
    case '[': return Introducer::Csi;
    case 'O': return Introducer::Ss3;
    case 'P': return Introducer::Dcs;
    case ']': return Introducer::Osc;
    default: return std::nullopt;
  }
}

SequenceLexer::SequenceLexer(Introducer intro, Rules rules) : rules_(rules) {
  seq_.Intro = intro;
  if (intro == Introducer::Osc) phase_ = Phase::Text;
}

bool SequenceLexer::Room() {
  if (kept_ >= rules_.Keep) {
    seq_.Cut = true;
    return false;
  }
  ++kept_;
  return true;
}

void SequenceLexer::Keep(std::string& field, char c) {
  if (Room()) field += c;
}

SequenceLexer::Status SequenceLexer::TakeHeader(unsigned char c) {
  const char ch = static_cast<char>(c);
  if (IsParameter(c)) {
    if (phase_ == Phase::Intermediates) {
      seq_.Malformed = true;
    } else if (kept_ == 0 && !seq_.Cut && IsPrivateMarker(c)) {
      if (Room()) seq_.Private = ch;
    } else {
      Keep(seq_.Params, ch);
    }
    return Status::More;
  }
  if (IsIntermediate(c) && !rules_.IntermediateEnds) {
    Keep(seq_.Intermediates, ch);
    phase_ = Phase::Intermediates;
    return Status::More;
  }
  if (IsFinal(c) || IsIntermediate(c)) {
    seq_.Final = ch;
    if (seq_.Intro != Introducer::Dcs) return Status::Done;
    // A DCS's final counts toward what is kept, as the text after it does.
    Room();
    phase_ = Phase::Text;
    return Status::More;
  }
  return Status::Broken;
}

SequenceLexer::Result SequenceLexer::Lex(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (phase_ != Phase::Text) {
      const Status status = TakeHeader(c);
      if (status == Status::Done) return {Status::Done, i + 1};
      if (status == Status::Broken) return {Status::Broken, i};
      continue;
    }
    if (c == kEsc) {
      if (i + 1 == bytes.size()) return {Status::More, i};  // perhaps the start of ST
      if (bytes[i + 1] != '\\') return {Status::Broken, i};
      return {Status::Done, i + 2};
    }
    if (c == kBel) return {Status::Done, i + 1};
    if (c < 0x20 || c == 0x7f) return {Status::Broken, i};
    Keep(seq_.Text, static_cast<char>(c));
  }
  return {Status::More, bytes.size()};
}

Decimal ReadDecimal(std::string_view text, int most) {
  Decimal number;
  long long value = 0;
  while (number.Digits < text.size() && text[number.Digits] >= '0' && text[number.Digits] <= '9') {
    value = std::min<long long>(most, value * 10 + (text[number.Digits] - '0'));
    ++number.Digits;
  }
  number.Value = static_cast<int>(value);
  return number;
}

std::optional<int> DecimalNumber(std::string_view text, int most) {
  const Decimal number = ReadDecimal(text, most);
  if (number.Digits == 0 || number.Digits != text.size()) return std::nullopt;
  return number.Value;
}

std::optional<std::vector<int>> ReadParameters(std::string_view text, int empty, int most) {
  std::vector<int> params;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(';', at), text.size());
    const std::string_view piece = text.substr(at, end - at);
    if (piece.empty()) {
      params.push_back(empty);
    } else {
      const std::optional<int> value = DecimalNumber(piece, most);
      if (!value) return std::nullopt;
      params.push_back(*value);
    }
    at = end + 1;
  }
  return params;
}
