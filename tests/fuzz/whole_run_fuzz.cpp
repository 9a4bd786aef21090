// The whole program under random key streams, each followed by a tail of Esc
// keys that leaves whatever screen the stream ended in: the run always ends
// and writes a well-formed application.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/applicant.h"
#include "app/application_file.h"
#include "app/program.h"
#include "console/headless.h"
#include "console/key_names.h"

namespace {

// Turns fuzz bytes into a key script, plays it through RunJoinkit on a headless console and checks
// what the run leaves: a return value of 0, an empty report, bounded field lengths and the layout
// of the written file. KeyFromByte chooses the keys, Lines and EndsWith take the file apart. A
// failed check aborts, which the fuzzer records as a crash. LLVMFuzzerInitialize moves to a
// directory of its own first, so the file is read back from there.
void Require(bool ok) {
  if (!ok) std::abort();
}

KeyEvent KeyFromByte(uint8_t b, uint8_t next) {
  static constexpr uint8_t kScans[] = {Scan::Home, Scan::Up,  Scan::Left, Scan::Right, Scan::End,
                                       Scan::Down, Scan::Ins, Scan::Del,  Scan::CtrlLeft,
                                       Scan::CtrlRight, Scan::CtrlEnd, Scan::F1, Scan::ShiftF6};
  if (b < 96) return {KeyEvent::Kind::Ordinary, static_cast<uint8_t>(b + 32)};
  if (b < 176) return {KeyEvent::Kind::Extended, kScans[b % std::size(kScans)]};
  if (b < 200) return {KeyEvent::Kind::Ordinary, 13};
  if (b < 210) return {KeyEvent::Kind::Ordinary, 27};
  if (b < 220) return {KeyEvent::Kind::Ordinary, 8};
  if (b < 226) return {KeyEvent::Kind::Ordinary, 16};
  // The mouse on a cell the next byte picks: clicks, and the wheel.
  const auto column = static_cast<uint8_t>(1 + next % ScreenColumns);
  const auto row = static_cast<uint8_t>(1 + next % ScreenRows);
  if (b < 232) return MouseKey(Scan::MouseClick, column, row);
  if (b < 234) return MouseKey(b % 2 ? Scan::WheelUp : Scan::WheelDown, column, row);
  if (b < 240) return {KeyEvent::Kind::Ordinary, static_cast<uint8_t>(next == 3 ? 4 : next)};
  return {KeyEvent::Kind::Extended, next};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // Text after the last CR LF is a line without its end: "a\r\nb" leaves start at 3 with a size of
  // 4 and aborts.
  Require(start == text.size());
  return lines;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The process id keeps fuzzers running side by side from writing over each other's file.
  const auto dir = std::filesystem::temp_directory_path() / ("joinkit-fuzz-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::current_path(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KeyScript keys;
  for (size_t i = 0; i < size && i < 2000; ++i) {
    // The byte passed as next is not used up; the following turn reads it again as a key.
    const KeyEvent key = KeyFromByte(data[i], i + 1 < size ? data[i + 1] : 0);
    if (key.What == KeyEvent::Kind::Break || (key.What == KeyEvent::Kind::Ordinary && key.Code == 3)) continue;
    keys.Event(key);
  }
  for (int i = 0; i < 400; ++i) keys.Event({KeyEvent::Kind::Ordinary, 27});
  HeadlessConsole console;
  console.Load(keys);
  std::string report;
  Require(RunJoinkit(console, report) == 0);
  Require(report.empty());
  for (const std::string* field :
       {&Applicant.SubDomain, &Applicant.Mailer, &Applicant.BbsPhone1, &Applicant.BbsPhone2,
        &Applicant.ModemType1, &Applicant.ModemType2, &Applicant.BbsName, &Applicant.BbsSoftware,
        &Applicant.BbsStartDate, &Applicant.FidoNode, &Applicant.InternetAddress, &Applicant.FullName,
        &Applicant.StreetAddress, &Applicant.CityState, &Applicant.ZipCode, &Applicant.Birthday,
        &Applicant.VoicePhone})
    Require(field->size() <= 255);
  std::FILE* f = std::fopen(ApplicationFileName, "rb");
  Require(f != nullptr);
  std::string text;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  const auto lines = Lines(text);
  Require(lines.size() == 36);
  for (size_t i = 23; i <= 26; ++i) Require(EndsWith(lines[i], "TRUE") || EndsWith(lines[i], "FALSE"));
  return 0;
}
