#include "application_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "applicant.h"
#include "console/console.h"
#include "console/run_error.h"
#include "mailer_rows.h"
#include "safe_write.h"

namespace {

// Call sites of the file's I/O checks, as shown in the run-time error line.
// The check before the first screen reports a file that cannot be made at
// the place of the create, as the write at the end would.
constexpr ErrorPlace kCreatePlace{0x0002, 0x0011};
constexpr ErrorPlace kFileWritePlace{0x0002, 0x0042};
constexpr ErrorPlace kClosePlace{0x0002, 0x0063};

const std::string kRule(47, '-');
// The version between these two parts is not compared on reading, so a file made under another
// version still loads.
constexpr std::string_view kTitleStart = "Tavix Application v";
constexpr std::string_view kTitleEnd = " (05/02/96)";
// Texts are kept to this many characters everywhere.
constexpr size_t kMaxText = 255;
// An application is a few kilobytes; what lies beyond this is never read.
constexpr size_t kMaxFileBytes = 64 * 1024;

// The lines that say the same in every application.
struct FixedLine {
  size_t Line;
  const char* Text;
};
// Reading demands these texts exactly, so changing one makes files written with the old text fail
// to load.
const FixedLine kFixedLines[] = {
    {AppLine::Notice, "Made with Joinkit, the Tavix membership application program"},
    {AppLine::Blank, " "},
    {AppLine::InternalUse, "For Internal Use Only:"},
    {AppLine::InternalBlank, ""},
    {AppLine::NodeNumber, "Node Number   : 517:  "},
    {AppLine::HostNumber, "Host Number   : 517:  "},
    {AppLine::EmailDomain, "E-Mail Domain :       "},
    {AppLine::DateProcessed, "Date Processed:       "},
    {AppLine::ClosingBlank, ""},
    {AppLine::Instructions, "Please include this text file in a message to your nearest coordinator"},
};
constexpr size_t kRules[] = {AppLine::PersonalRule, AppLine::BbsRule, AppLine::AnswersRule, AppLine::InternalRule};

// A caption padded to 12 characters and " - ", then the field's text.
struct DataLine {
  size_t Line;
  const char* Caption;
  std::string ApplicantRecord::*Field;
};
const DataLine kDataLines[] = {
    {AppLine::FullName, "Your Name", &ApplicantRecord::FullName},
    {AppLine::StreetAddress, "Address", &ApplicantRecord::StreetAddress},
    {AppLine::CityState, "City, St", &ApplicantRecord::CityState},
    {AppLine::ZipCode, "Zip Code", &ApplicantRecord::ZipCode},
    {AppLine::Birthday, "Birthday", &ApplicantRecord::Birthday},
    {AppLine::VoicePhone, "Voice Phone", &ApplicantRecord::VoicePhone},
    {AppLine::BbsName, "BBS Name", &ApplicantRecord::BbsName},
    {AppLine::BbsPhone1, "BBS Phone  1", &ApplicantRecord::BbsPhone1},
    {AppLine::ModemType1, "Modem Type 1", &ApplicantRecord::ModemType1},
    {AppLine::BbsPhone2, "BBS Phone  2", &ApplicantRecord::BbsPhone2},
    {AppLine::ModemType2, "Modem Type 2", &ApplicantRecord::ModemType2},
    {AppLine::BbsSoftware, "Software/Ver", &ApplicantRecord::BbsSoftware},
    {AppLine::Mailer, "Mailer", &ApplicantRecord::Mailer},
    {AppLine::InternetAddress, "Internet", &ApplicantRecord::InternetAddress},
    {AppLine::FidoNode, "Fidonet Node", &ApplicantRecord::FidoNode},
    {AppLine::BbsStartDate, "Start Date", &ApplicantRecord::BbsStartDate},
    {AppLine::SubDomain, "Sub-Domain", &ApplicantRecord::SubDomain},
};

// A question padded to 55 characters, then TRUE or FALSE.
struct AnswerLine {
  size_t Line;
  const char* Question;
  size_t Index;  // into ApplicantRecord::Answers
};
const AnswerLine kAnswerLines[] = {
    {AppLine::HubOrHostAnswer, "Are you willing to be a HUB or Host?", 1},
    {AppLine::GamesAnswer, "Would you like more information on Tavix's BRE game?", 2},
    {AppLine::EmailAnswer, "Would you like InterNet E-Mail Access for your BBS?", 3},
    {AppLine::ModeratorAnswer, "Would you be willing to become a moderator of an echo?", 4},
};

// Also cuts a text longer than the width, so captions must fit 12 characters and questions 55.
std::string Padded(std::string_view text, size_t width) {
  std::string padded(text);
  padded.resize(width, ' ');
  return padded;
}

std::string Label(std::string_view caption) { return Padded(caption, 12) + " - "; }

// The longest question has 54 characters, which leaves one space before its TRUE or FALSE.
std::string Question(std::string_view question) { return Padded(question, 55); }

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  return quoted.append(text).append("\"");
}

[[noreturn]] void CreateFailed(int err) { RunTimeError(IoErrorFromErrno(err), kCreatePlace); }

constexpr const char* kCrLf = "a line that ends in CR LF";

// The lines of a text up to the first one that does not end in CR LF, and
// that one up to its first CR or LF (so that what else is wrong with it can
// be told): its number, 0 when every line ends as it should.
size_t SplitLines(std::string_view text, std::vector<std::string>& lines) {
  lines.clear();
  while (!text.empty()) {
    const size_t end = text.find("\r\n");
    const std::string_view line = text.substr(0, end);
    const size_t stray = line.find_first_of("\r\n");
    lines.emplace_back(line.substr(0, stray));
    if (end == std::string_view::npos || stray != std::string_view::npos) return lines.size();
    text.remove_prefix(end + 2);
  }
  return 0;
}

}  // namespace

// Starts with 36 empty lines and fills each by index: the title, 10 fixed lines, 4 rules, 17 data
// lines and 4 answers. A new AppLine entry needs a table row too, or it stays empty here and
// unchecked on reading.
std::vector<std::string> ApplicationFileLines() {
  std::vector<std::string> lines(AppLine::Count);
  lines[AppLine::Title] = std::string(kTitleStart) + VersionText + std::string(kTitleEnd);
  for (const auto& fixed : kFixedLines) lines[fixed.Line] = fixed.Text;
  for (const size_t rule : kRules) lines[rule] = kRule;
  for (const auto& data : kDataLines) lines[data.Line] = Label(data.Caption) + Applicant.*data.Field;
  for (const auto& answer : kAnswerLines)
    lines[answer.Line] = Question(answer.Question) + (Applicant.Answers[answer.Index] != 0 ? "TRUE" : "FALSE");
  return lines;
}

ReadResult<std::vector<std::string>> SplitApplicationLines(std::string_view text) {
  std::vector<std::string> lines;
  if (const size_t bad = SplitLines(text, lines)) return ReadFault{bad, kCrLf};
  return lines;
}

namespace {

// Every line is looked at, and the first one that is wrong is told.
struct LineCheck {
  const std::vector<std::string>& Lines;
  std::optional<ReadFault> First;
  void Wrong(size_t line, std::string expected) {
    if (!First || line + 1 < First->Line) First = ReadFault{line + 1, std::move(expected)};
  }
  bool Present(size_t line) const { return line < Lines.size(); }
};

void CheckFixedText(LineCheck& check) {
  const auto& lines = check.Lines;
  if (check.Present(AppLine::Title)) {
    const std::string_view title = lines[AppLine::Title];
    if (title.size() < kTitleStart.size() + kTitleEnd.size() || title.substr(0, kTitleStart.size()) != kTitleStart ||
        title.substr(title.size() - kTitleEnd.size()) != kTitleEnd)
      check.Wrong(AppLine::Title, Quoted(kTitleStart) + ", a version and " + Quoted(kTitleEnd));
  }
  for (const auto& fixed : kFixedLines)
    if (check.Present(fixed.Line) && lines[fixed.Line] != fixed.Text) check.Wrong(fixed.Line, Quoted(fixed.Text));
  for (const size_t rule : kRules)
    if (check.Present(rule) && lines[rule] != kRule) check.Wrong(rule, "a rule of 47 \"-\"");
}

void ReadValues(LineCheck& check, ApplicantRecord& read) {
  for (const auto& data : kDataLines) {
    if (!check.Present(data.Line)) continue;
    const std::string label = Label(data.Caption);
    const std::string& line = check.Lines[data.Line];
    if (line.compare(0, label.size(), label) != 0)
      check.Wrong(data.Line, Quoted(label));
    else if (line.size() - label.size() > kMaxText)
      check.Wrong(data.Line, "at most 255 characters after " + Quoted(label));
    else
      read.*data.Field = line.substr(label.size());
  }
  for (const auto& answer : kAnswerLines) {
    if (!check.Present(answer.Line)) continue;
    const std::string question = Question(answer.Question);
    const std::string& line = check.Lines[answer.Line];
    const bool asked = line.compare(0, question.size(), question) == 0;
    const std::string_view given = asked ? std::string_view(line).substr(question.size()) : std::string_view();
    if (given != "TRUE" && given != "FALSE")
      check.Wrong(answer.Line, Quoted(question) + " followed by TRUE or FALSE");
    read.Answers[answer.Index] = given == "TRUE" ? 1 : 0;
  }
}

}  // namespace

ReadResult<ApplicantRecord> ReadApplicationLines(const std::vector<std::string>& lines) {
  LineCheck check{lines, std::nullopt};
  CheckFixedText(check);
  ApplicantRecord read;
  ReadValues(check, read);
  if (!check.First && lines.size() < AppLine::Count)
    check.Wrong(lines.size(), lines.empty() ? "36 lines; the file is empty"
                                            : "36 lines; the file ends after line " + std::to_string(lines.size()));
  if (check.First) return *check.First;
  return read;
}

std::string ApplicationFileText() {
  std::string text;
  for (const auto& line : ApplicationFileLines()) text += line + "\r\n";
  return text;
}

void CheckApplicationFile(const std::string& path) {
  if (const int err = CheckWritable(path)) CreateFailed(err);
}

void WriteApplicationFile(const std::string& path) {
  ConsoleClear();
  SafeWrite file;
  if (const int err = file.Open(path)) CreateFailed(err);
  // Each line goes out as it is made, so a failure leaves what came before it.
  for (const auto& line : ApplicationFileLines())
    if (const int err = file.Write(line + "\r\n")) RunTimeError(IoErrorFromErrno(err), kFileWritePlace);
  if (const int err = file.Close()) RunTimeError(IoErrorFromErrno(err), kClosePlace);
}

void ReleaseApplicationFile() { ReleaseKeptFile(); }

namespace {

// At most kMaxFileBytes and one more of the file, so that one too long shows.
ReadResult<std::string> ReadWhole(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ReadFault{0, std::string("cannot be read: ") + std::strerror(errno)};
  struct stat st {};
  std::string text(kMaxFileBytes + 1, '\0');
  size_t size = 0;
  int err = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (err == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadFault{0, "cannot be read: not a regular file"};
  }
  while (err == 0 && size < text.size()) {
    const ssize_t n = ::read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    if (n <= 0) break;
    size += static_cast<size_t>(n);
  }
  ::close(fd);
  if (err != 0) return ReadFault{0, std::string("cannot be read: ") + std::strerror(err)};
  text.resize(size);
  return text;
}

}  // namespace

ReadResult<SavedApplication> LoadApplicationFile(const std::string& path) {
  const auto whole = ReadWhole(path);
  if (!whole.Ok()) return whole.Fault();
  std::vector<std::string> lines;
  // A line that does not end in CR LF is told only where nothing earlier,
  // nor the line's own text (one far too long for its field), is wrong.
  const size_t bad = SplitLines(whole.Value(), lines);
  if (bad != 0 && bad <= AppLine::Count) {
    const auto read = ReadApplicationLines(lines);
    if (!read.Ok() && read.Fault().Line <= bad) return read.Fault();
    return ReadFault{bad, kCrLf};
  }
  auto read = ReadApplicationLines(lines);
  if (!read.Ok()) return read.Fault();
  if (lines.size() > AppLine::Count) return ReadFault{AppLine::Count + 1, "the end of the file after line 36"};
  // What the file cannot say: every question was answered, and the mailer's
  // row is the one its text is stored as, or Unlisted for a typed one.
  SavedApplication saved;
  saved.Record = std::move(read.Value());
  saved.Progress.Answered.fill(true);
  saved.Progress.MailerRow = MailerRowOf(saved.Record.Mailer);
  return saved;
}
