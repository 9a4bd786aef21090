/*
 * Plays a key script to the console and counts or records what the program does meanwhile. Load
 * joins scripts into one key list, and next_ is the position in it that ReadKey, KeyWaiting and
 * Pause share.
 */
#include "headless.h"

#include "key_names.h"

KeyScript& KeyScript::Keys(const std::vector<std::string>& names) {
  for (const auto& name : names) {
    auto key = KeyFromName(name);
    if (!key) throw std::invalid_argument("unknown key name in script: '" + name + "'");
    keys_.push_back(*key);
  }
  return *this;
}

KeyScript& KeyScript::Type(std::string_view text) {
  for (char c : text) keys_.push_back({KeyEvent::Kind::Ordinary, static_cast<uint8_t>(c)});
  return *this;
}

KeyScript& KeyScript::Check(std::function<void()> check) {
  // Filed under the number of keys so far: after two keys the index is 2, so the check runs when
  // the third is requested.
  checks_[keys_.size()].push_back(std::move(check));
  ++placed_;
  return *this;
}

void HeadlessConsole::Load(const KeyScript& script) {
  // Taken before the insert, since it shifts the check indexes: after five loaded keys, a check at
  // 1 moves to 6.
  const size_t offset = keys_.size();
  keys_.insert(keys_.end(), script.keys_.begin(), script.keys_.end());
  for (const auto& [index, checks] : script.checks_)
    for (const auto& check : checks) checks_[offset + index].push_back(check);
}

void HeadlessConsole::Show(const ConsoleRecord&) { ++shows_; }

KeyEvent HeadlessConsole::ReadKey() {
  if (next_ >= keys_.size())
    throw KeyScriptExhausted("the key script ran out after " + std::to_string(keys_.size()) +
                             " keys while the program waited for another");
  // Checks run before next_ advances, so KeysRead does not yet count the key being requested.
  if (const auto found = checks_.find(next_); found != checks_.end())
    for (const auto& check : found->second) {
      check();
      ++checksRan_;
    }
  if (OnKeyRead) OnKeyRead(next_);
  return keys_[next_++];
}

bool HeadlessConsole::KeyWaiting() { return next_ < keys_.size(); }

WaitEnd HeadlessConsole::Pause(int ms) {
  // Recorded before the clock moves, so AtMs is the start of the pause.
  pauses_.push_back({nowMs_, ms, next_});
  if (OnPause) OnPause(pauses_.back());
  nowMs_ += ms;
  return WaitEnd::Done;
}
