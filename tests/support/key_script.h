// A key script for the headless console with checks pinned between its keys:
// a check runs when the program asks for the key that follows it, so it sees
// the screen exactly as the user would before pressing that key.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless.h"
#include "console/key_names.h"

class KeyScript {
 public:
  KeyScript& Keys(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      const auto key = KeyFromName(name);
      if (!key) throw std::invalid_argument("unknown key name: " + name);
      keys_.push_back(*key);
    }
    return *this;
  }
  // Every byte of the text as an ordinary key.
  KeyScript& Type(std::string_view text) {
    for (char c : text) keys_.push_back({KeyEvent::Kind::Ordinary, static_cast<uint8_t>(c)});
    return *this;
  }
  KeyScript& Check(std::function<void()> check) {
    checks_[keys_.size()].push_back(std::move(check));
    ++placed_;
    return *this;
  }

  // Loads the keys and installs the hook; the script must outlive the run.
  void LoadInto(HeadlessConsole& console) {
    for (const KeyEvent& key : keys_) console.AddKey(key);
    console.OnKeyRead = [this](size_t index) {
      const auto found = checks_.find(index);
      if (found == checks_.end()) return;
      for (const auto& check : found->second) {
        SCOPED_TRACE("check before key " + std::to_string(index));
        check();
        ++ran_;
      }
    };
  }

  // A check placed after the last key never runs; this catches a program
  // that stopped reading keys earlier than the script expects.
  void ExpectAllChecksRan() const { EXPECT_EQ(ran_, placed_) << "checks that never ran"; }

 private:
  std::vector<KeyEvent> keys_;
  std::map<size_t, std::vector<std::function<void()>>> checks_;
  size_t placed_ = 0;
  size_t ran_ = 0;
};
