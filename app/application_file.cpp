#include "application_file.h"

#include <string_view>

#include "applicant.h"
#include "console/console.h"
#include "console/run_error.h"
#include "safe_write.h"

namespace {

// Call sites of the file's I/O checks, as shown in the run-time error line.
// The check before the first screen reports a file that cannot be made at
// the place of the create, as the write at the end would.
constexpr ErrorPlace kCreatePlace{0x0002, 0x0011};
constexpr ErrorPlace kWritePlace{0x0002, 0x0042};
constexpr ErrorPlace kClosePlace{0x0002, 0x0063};

const std::string kRule(47, '-');

std::string Label(std::string_view caption, const std::string& field) {
  std::string line(caption);
  line.resize(12, ' ');
  return line + " - " + field;
}

std::string Answer(std::string_view question, uint8_t flag) {
  std::string line(question);
  line.resize(55, ' ');
  return line + (flag != 0 ? "TRUE" : "FALSE");
}

[[noreturn]] void CreateFailed(int err) { RunTimeError(IoErrorFromErrno(err), kCreatePlace); }

}  // namespace

std::vector<std::string> ApplicationFileLines() {
  const ApplicantRecord& a = Applicant;
  std::vector<std::string> lines(AppLine::Count);
  lines[AppLine::Title] = "Tavix Application v" + VersionText + " (05/02/96)";
  lines[AppLine::Notice] = "Made with Joinkit, the Tavix membership application program";
  lines[AppLine::Blank] = " ";
  lines[AppLine::PersonalRule] = kRule;
  lines[AppLine::FullName] = Label("Your Name", a.FullName);
  lines[AppLine::StreetAddress] = Label("Address", a.StreetAddress);
  lines[AppLine::CityState] = Label("City, St", a.CityState);
  lines[AppLine::ZipCode] = Label("Zip Code", a.ZipCode);
  lines[AppLine::Birthday] = Label("Birthday", a.Birthday);
  lines[AppLine::VoicePhone] = Label("Voice Phone", a.VoicePhone);
  lines[AppLine::BbsRule] = kRule;
  lines[AppLine::BbsName] = Label("BBS Name", a.BbsName);
  lines[AppLine::BbsPhone1] = Label("BBS Phone  1", a.BbsPhone1);
  lines[AppLine::ModemType1] = Label("Modem Type 1", a.ModemType1);
  lines[AppLine::BbsPhone2] = Label("BBS Phone  2", a.BbsPhone2);
  lines[AppLine::ModemType2] = Label("Modem Type 2", a.ModemType2);
  lines[AppLine::BbsSoftware] = Label("Software/Ver", a.BbsSoftware);
  lines[AppLine::Mailer] = Label("Mailer", a.Mailer);
  lines[AppLine::InternetAddress] = Label("Internet", a.InternetAddress);
  lines[AppLine::FidoNode] = Label("Fidonet Node", a.FidoNode);
  lines[AppLine::BbsStartDate] = Label("Start Date", a.BbsStartDate);
  lines[AppLine::SubDomain] = Label("Sub-Domain", a.SubDomain);
  lines[AppLine::AnswersRule] = kRule;
  lines[AppLine::HubOrHostAnswer] = Answer("Are you willing to be a HUB or Host?", a.Answers[1]);
  lines[AppLine::GamesAnswer] = Answer("Would you like more information on Tavix's BRE game?", a.Answers[2]);
  lines[AppLine::EmailAnswer] = Answer("Would you like InterNet E-Mail Access for your BBS?", a.Answers[3]);
  lines[AppLine::ModeratorAnswer] = Answer("Would you be willing to become a moderator of an echo?", a.Answers[4]);
  lines[AppLine::InternalRule] = kRule;
  lines[AppLine::InternalUse] = "For Internal Use Only:";
  lines[AppLine::InternalBlank] = "";
  lines[AppLine::NodeNumber] = "Node Number   : 517:  ";
  lines[AppLine::HostNumber] = "Host Number   : 517:  ";
  lines[AppLine::EmailDomain] = "E-Mail Domain :       ";
  lines[AppLine::DateProcessed] = "Date Processed:       ";
  lines[AppLine::ClosingBlank] = "";
  lines[AppLine::Instructions] = "Please include this text file in a message to your nearest coordinator";
  return lines;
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
    if (const int err = file.Write(line + "\r\n")) RunTimeError(IoErrorFromErrno(err), kWritePlace);
  if (const int err = file.Close()) RunTimeError(IoErrorFromErrno(err), kClosePlace);
}

void ReleaseApplicationFile() { ReleaseKeptFile(); }
