// The console for tests: keys come from a script, pauses advance a virtual
// clock, and checks and a hook see the screen at every key read.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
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

// The keys a headless console hands out, with checks pinned between them: a
// check runs when the program asks for the key that follows it, so it sees
// the screen exactly as the user would before pressing that key.
class KeyScript {
 public:
  KeyScript() = default;
  explicit KeyScript(const std::vector<std::string>& names) { Keys(names); }

  // Key names as in KeyFromName ("Home", "Ctrl-Right", "a"); an unknown
  // name throws std::invalid_argument.
  KeyScript& Keys(const std::vector<std::string>& names);
  // Every byte of the text as its own ordinary key.
  KeyScript& Type(std::string_view text);
  KeyScript& Event(KeyEvent key) {
    keys_.push_back(key);
    return *this;
  }
  KeyScript& Check(std::function<void()> check);
  size_t ChecksPlaced() const { return placed_; }

 private:
  friend class HeadlessConsole;
  std::vector<KeyEvent> keys_;
  std::map<size_t, std::vector<std::function<void()>>> checks_;  // by the key they come before
  size_t placed_ = 0;
};

class HeadlessConsole : public ConsoleBackend {
 public:
  HeadlessConsole() = default;
  explicit HeadlessConsole(const std::vector<std::string>& keyNames) { Load(KeyScript(keyNames)); }

  // The script's keys after those loaded before, and its checks among them.
  void Load(const KeyScript& script);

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
  // A check placed after the last key never runs; comparing this with the
  // checks placed catches a program that stopped reading keys too early.
  size_t ChecksRan() const { return checksRan_; }

  void Show(const ConsoleRecord& console) override;
  KeyEvent ReadKey() override;
  bool KeyWaiting() override;
  WaitEnd Pause(int ms) override;
  void Bell() override { ++bells_; }

 private:
  std::vector<KeyEvent> keys_;
  std::map<size_t, std::vector<std::function<void()>>> checks_;
  size_t next_ = 0;
  size_t checksRan_ = 0;
  std::vector<PauseRecord> pauses_;
  int64_t nowMs_ = 0;
  int bells_ = 0;
  int shows_ = 0;
};
