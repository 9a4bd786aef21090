#include "headless.h"

#include "key_names.h"

void HeadlessConsole::AddKeys(const std::vector<std::string>& keyNames) {
  for (const auto& name : keyNames) {
    auto key = KeyFromName(name);
    if (!key) throw std::invalid_argument("unknown key name in script: '" + name + "'");
    keys_.push_back(*key);
  }
}

void HeadlessConsole::AddText(std::string_view text) {
  for (char c : text) keys_.push_back({KeyEvent::Kind::Ordinary, static_cast<uint8_t>(c)});
}

void HeadlessConsole::Show(const ConsoleRecord&) { ++shows_; }

KeyEvent HeadlessConsole::ReadKey() {
  if (next_ >= keys_.size())
    throw KeyScriptExhausted("the key script ran out after " + std::to_string(keys_.size()) +
                             " keys while the program waited for another");
  if (OnKeyRead) OnKeyRead(next_);
  return keys_[next_++];
}

bool HeadlessConsole::KeyWaiting() { return next_ < keys_.size(); }

WaitEnd HeadlessConsole::Pause(int ms) {
  pauses_.push_back({nowMs_, ms, next_});
  if (OnPause) OnPause(pauses_.back());
  nowMs_ += ms;
  return WaitEnd::Done;
}
