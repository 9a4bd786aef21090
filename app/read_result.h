// What reading a file, or a part of one, gave: the value read, or where and
// why it could not be read, never both. Every reader of the application and
// the draft answers this way, so a caller cannot take a failure for a value.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

struct ReadFault {
  size_t Line = 0;  // the first wrong line, from 1; 0: the file as a whole
  // For a line, what was expected there; for the file, why it could not be
  // read (empty where there was simply none).
  std::string Why;

  // The one line that names the file, as the refusal of a file shows it.
  std::string Text(const std::string& path) const {
    return Line == 0 ? path + ": " + Why : path + ":" + std::to_string(Line) + ": expected " + Why;
  }
};

template <typename T>
class ReadResult {
 public:
  // Implicit both ways, so that a reader returns what it has.
  ReadResult(T value) : value_(std::move(value)) {}
  ReadResult(ReadFault fault) : fault_(std::move(fault)) {}

  bool Ok() const { return value_.has_value(); }
  const T& Value() const { return *value_; }
  T& Value() { return *value_; }
  const ReadFault& Fault() const { return fault_; }

 private:
  std::optional<T> value_;
  ReadFault fault_;
};
