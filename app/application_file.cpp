#include "application_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "applicant.h"
#include "console/console.h"
#include "console/run_error.h"

namespace {

// Call sites of the file's I/O checks, as shown in the run-time error line.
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

std::vector<std::string> ApplicationLines() {
  const ApplicantRecord& a = Applicant;
  return {
      "Tavix Application v" + VersionText + " (05/02/96)",
      "Made with Joinkit, the Tavix membership application program",
      " ",
      kRule,
      Label("Your Name", a.FullName),
      Label("Address", a.StreetAddress),
      Label("City, St", a.CityState),
      Label("Zip Code", a.ZipCode),
      Label("Birthday", a.Birthday),
      Label("Voice Phone", a.VoicePhone),
      kRule,
      Label("BBS Name", a.BbsName),
      Label("BBS Phone  1", a.BbsPhone1),
      Label("Modem Type 1", a.ModemType1),
      Label("BBS Phone  2", a.BbsPhone2),
      Label("Modem Type 2", a.ModemType2),
      Label("Software/Ver", a.BbsSoftware),
      Label("Mailer", a.Mailer),
      Label("Internet", a.InternetAddress),
      Label("Fidonet Node", a.FidoNode),
      Label("Start Date", a.BbsStartDate),
      Label("Sub-Domain", a.SubDomain),
      kRule,
      Answer("Are you willing to be a HUB or Host?", a.Answers[1]),
      Answer("Would you like more information on Tavix's BRE game?", a.Answers[2]),
      Answer("Would you like InterNet E-Mail Access for your BBS?", a.Answers[3]),
      Answer("Would you be willing to become a moderator of an echo?", a.Answers[4]),
      kRule,
      "For Internal Use Only:",
      "",
      "Node Number   : 517:  ",
      "Host Number   : 517:  ",
      "E-Mail Domain :       ",
      "Date Processed:       ",
      "",
      "Please include this text file in a message to your nearest coordinator",
  };
}

void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RunTimeError(IoErrorFromErrno(n < 0 ? errno : ENOSPC), kWritePlace);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

std::string ApplicationFileText() {
  std::string text;
  for (const auto& line : ApplicationLines()) text += line + "\r\n";
  return text;
}

void WriteApplicationFile() {
  ConsoleClear();
  const int fd = ::open(ApplicationFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RunTimeError(IoErrorFromErrno(errno), kCreatePlace);
  // Each line goes out as it is made, so a failure leaves what came before it.
  for (const auto& line : ApplicationLines()) WriteAll(fd, line + "\r\n");
  if (::close(fd) != 0) RunTimeError(IoErrorFromErrno(errno), kClosePlace);
}
