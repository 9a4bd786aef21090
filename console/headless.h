// The console for tests: keys come from a script, pauses advance a virtual
// clock, and a hook sees the screen at every key read.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"

// Thrown when the program asks for a key the script does not have, so a test
// fails with a message instead of hanging.
struct KeyScriptExhausted : std::logic_error {
  using std::logic_error::logic_error;
};

struct PauseRecord {
  int64_t AtMs = 0;      // virtual time when the pause began
  int DurationMs = 0;
  size_t KeysReadBefore = 0;
};

class HeadlessConsole : public ConsoleBackend {
 public:
  HeadlessConsole() = default;
  explicit HeadlessConsole(std::vector<std::string> keyNames) { AddKeys(keyNames); }

  // Key names as in KeyFromName; an unknown name throws std::invalid_argument.
  void AddKeys(const std::vector<std::string>& keyNames);
  // Every byte of the text as its own ordinary key.
  void AddText(std::string_view text);
  void AddKey(KeyEvent key) { keys_.push_back(key); }

  // Runs before key number `index` (0-based) is handed out; the console
  // record then shows the screen as the user would see it.
  std::function<void(size_t index)> OnKeyRead;
  // Runs when a pause begins, after the screen was shown.
  std::function<void(const PauseRecord&)> OnPause;

  const std::vector<PauseRecord>& Pauses() const { return pauses_; }
  int64_t NowMs() const { return nowMs_; }
  size_t KeysRead() const { return next_; }
  size_t KeysLeft() const { return keys_.size() - next_; }
  int Bells() const { return bells_; }
  int Shows() const { return shows_; }

  void Show(const ConsoleRecord& console) override;
  KeyEvent ReadKey() override;
  bool KeyWaiting() override;
  WaitEnd Pause(int ms) override;
  void Bell() override { ++bells_; }

 private:
  std::vector<KeyEvent> keys_;
  size_t next_ = 0;
  std::vector<PauseRecord> pauses_;
  int64_t nowMs_ = 0;
  int bells_ = 0;
  int shows_ = 0;
};
