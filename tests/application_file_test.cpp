// TAVIX.APP byte for byte, and what the writer does when the disk says no.
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

#include "app/applicant.h"
#include "app/version.h"
#include "app/application_file.h"
#include "console/run_error.h"
#include "support/process.h"
#include "support/screen_helpers.h"

namespace {

// The 17 data lines, in the order of the file.
const std::vector<size_t> kDataLines = {
    AppLine::FullName,  AppLine::StreetAddress, AppLine::CityState,   AppLine::ZipCode,
    AppLine::Birthday,  AppLine::VoicePhone,    AppLine::BbsName,     AppLine::BbsPhone1,
    AppLine::ModemType1, AppLine::BbsPhone2,    AppLine::ModemType2,  AppLine::BbsSoftware,
    AppLine::Mailer,    AppLine::InternetAddress, AppLine::FidoNode,  AppLine::BbsStartDate,
    AppLine::SubDomain,
};

// The untouched file with the 17 data lines and the four answers (Y or N) given.
std::string ExpectedFile(const std::vector<std::string>& dataLines, const std::string& answers) {
  std::vector<std::string> lines = UntouchedApplicationLines();
  for (size_t i = 0; i < kDataLines.size(); ++i) lines[kDataLines[i]] = dataLines[i];
  for (size_t i = 0; i < 4; ++i)
    if (answers[i] == 'Y') lines[AppLine::HubOrHostAnswer + i].replace(55, std::string::npos, "TRUE");
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

const std::vector<std::string> kLabels = {
    "Your Name    - ", "Address      - ", "City, St     - ", "Zip Code     - ", "Birthday     - ",
    "Voice Phone  - ", "BBS Name     - ", "BBS Phone  1 - ", "Modem Type 1 - ", "BBS Phone  2 - ",
    "Modem Type 2 - ", "Software/Ver - ", "Mailer       - ", "Internet     - ", "Fidonet Node - ",
    "Start Date   - ", "Sub-Domain   - ",
};

// The record's fields in the order the file shows them.
std::vector<std::string*> FieldsInFileOrder() {
  ApplicantRecord& a = Applicant;
  return {&a.FullName, &a.StreetAddress, &a.CityState,  &a.ZipCode,     &a.Birthday,
          &a.VoicePhone, &a.BbsName,     &a.BbsPhone1,  &a.ModemType1,  &a.BbsPhone2,
          &a.ModemType2, &a.BbsSoftware, &a.Mailer,     &a.InternetAddress, &a.FidoNode,
          &a.BbsStartDate, &a.SubDomain};
}

class ApplicationFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartHeadless(console);
    ClearApplicantRecord();
    VersionText = JoinkitVersion;
  }
  HeadlessConsole console;
  ScratchDirectory dir;
};

TEST_F(ApplicationFileTest, UntouchedRecordGivesLabelsAloneAndFalseAnswers) {
  WriteApplicationFile();
  EXPECT_EQ(ReadFileBytes(ApplicationFileName), ExpectedFile(kLabels, "NNNN"));
}

TEST_F(ApplicationFileTest, FieldsAndAnswersLandInTheirLinesWhole) {
  auto fields = FieldsInFileOrder();
  std::vector<std::string> expected;
  for (size_t i = 0; i < fields.size(); ++i) {
    *fields[i] = std::string(255, static_cast<char>('A' + i));
    expected.push_back(kLabels[i] + *fields[i]);
  }
  Applicant.Mailer = " XE        ExpressMail       ";
  expected[12] = kLabels[12] + Applicant.Mailer;
  Applicant.FullName = "M\x81ller %141%";  // bytes go out as they are
  expected[0] = kLabels[0] + Applicant.FullName;
  Applicant.Answers = {0, 1, 0, 7, 1};  // any non-zero flag is yes
  WriteApplicationFile();
  const std::string text = ReadFileBytes(ApplicationFileName);
  EXPECT_EQ(text, ExpectedFile(expected, "YNYY"));
  EXPECT_NE(text.find("\r\n" + std::string("BBS Name     - ") + std::string(255, 'G') + "\r\n"), std::string::npos)
      << "a 255-character field makes a 270-character line";
}

TEST_F(ApplicationFileTest, ReplacesALongerExistingFileEntirely) {
  std::ofstream(ApplicationFileName, std::ios::binary) << std::string(20000, 'x');
  WriteApplicationFile();
  EXPECT_EQ(ReadFileBytes(ApplicationFileName), ExpectedFile(kLabels, "NNNN"));
}

// A chain of relative links to a file not made yet: each is read from its
// own directory, the check lets it pass, and the write makes the file.
TEST_F(ApplicationFileTest, FollowsRelativeLinksToAFileNotMadeYet) {
  std::filesystem::create_directory("sub");
  std::filesystem::create_symlink("new.app", "sub/link");
  std::filesystem::create_symlink("sub/link", ApplicationFileName);
  try {
    CheckApplicationFile();
  } catch (const ProgramStop& stop) {
    ADD_FAILURE() << stop.Report;
  }
  WriteApplicationFile();
  EXPECT_EQ(ReadFileBytes("sub/new.app"), ExpectedFile(kLabels, "NNNN"));
}

// The write keeps the rule of the check before the first screen, for a link
// planted while the sysop was typing.
TEST_F(ApplicationFileTest, RefusesALinkPlantedInASharedDirectoryMeanwhile) {
  if (geteuid() != 0) GTEST_SKIP() << "links owned by other users need root to make";
  std::filesystem::create_directory("shared");
  ASSERT_EQ(chown("shared", 23456, 23456), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  std::ofstream("precious") << "precious";
  std::filesystem::create_symlink(dir.Path() + "/precious", "shared/TAVIX.APP");
  ASSERT_EQ(lchown("shared/TAVIX.APP", 12345, 12345), 0);
  try {
    WriteApplicationFile("shared/TAVIX.APP");
    ADD_FAILURE() << "the link was followed";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Status, 5);
    EXPECT_EQ(stop.Report, "Runtime error 005 at 0002:0011.");
  }
  EXPECT_EQ(ReadFileBytes("precious"), "precious");
  ASSERT_EQ(lchown("shared/TAVIX.APP", 0, 0), 0);
  WriteApplicationFile("shared/TAVIX.APP");
  EXPECT_EQ(ReadFileBytes("precious"), ExpectedFile(kLabels, "NNNN")) << "a link of the caller's is followed";
}

// A file that another user made in a shared directory while the sysop was
// typing is not written, as the kernel's protected-regular setting would
// have it; one of the directory owner's or of the caller's is.
TEST_F(ApplicationFileTest, RefusesAnotherUsersFilePlantedInASharedDirectoryMeanwhile) {
  if (geteuid() != 0) GTEST_SKIP() << "files owned by other users need root to make";
  std::filesystem::create_directory("shared");
  ASSERT_EQ(chown("shared", 23456, 23456), 0);
  ASSERT_EQ(chmod("shared", 01777), 0);
  std::ofstream("shared/TAVIX.APP") << "theirs";
  ASSERT_EQ(chmod("shared/TAVIX.APP", 0666), 0);
  ASSERT_EQ(chown("shared/TAVIX.APP", 12345, 12345), 0);
  try {
    WriteApplicationFile("shared/TAVIX.APP");
    ADD_FAILURE() << "another user's file was written";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Status, 5);
    EXPECT_EQ(stop.Report, "Runtime error 005 at 0002:0011.");
  }
  EXPECT_EQ(ReadFileBytes("shared/TAVIX.APP"), "theirs");
  for (const uid_t owner : {23456, 0}) {
    SCOPED_TRACE(owner);
    ASSERT_EQ(chown("shared/TAVIX.APP", owner, owner), 0);
    WriteApplicationFile("shared/TAVIX.APP");
    EXPECT_EQ(ReadFileBytes("shared/TAVIX.APP"), ExpectedFile(kLabels, "NNNN"));
  }
}

// A FIFO whose reader is slower than the writer: the write waits for room
// through the console instead of failing on EAGAIN, and nothing is lost.
TEST_F(ApplicationFileTest, WaitsForASlowFifoReaderAndDeliversEverything) {
  for (std::string* field : FieldsInFileOrder()) *field = std::string(255, 'w');
  const std::string expected = ApplicationFileText();
  ASSERT_EQ(mkfifo(ApplicationFileName, 0600), 0);
  const int fd = open(ApplicationFileName, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  const int room = fcntl(fd, F_SETPIPE_SZ, 4096);
  ASSERT_GT(static_cast<size_t>(expected.size()), static_cast<size_t>(room)) << "the file must not fit at once";
  CheckApplicationFile();
  std::string received;
  std::thread reader([&] {
    usleep(100000);  // the writer has filled the pipe by now
    char buf[1024];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EAGAIN) continue;
      if (n <= 0) break;
      received.append(buf, static_cast<size_t>(n));
      usleep(1000);
    }
  });
  try {
    WriteApplicationFile();
  } catch (const ProgramStop& stop) {
    ADD_FAILURE() << stop.Report;
  }
  reader.join();
  close(fd);
  EXPECT_EQ(received, expected);
}

// A FIFO whose reader went away during the run: a write error like any
// other, not a SIGPIPE that ends the program unreported.
TEST_F(ApplicationFileTest, AFifoWhoseReaderHasGoneIsAWriteError) {
  ASSERT_EQ(mkfifo(ApplicationFileName, 0600), 0);
  const int fd = open(ApplicationFileName, O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  CheckApplicationFile();
  close(fd);
  try {
    WriteApplicationFile();
    ADD_FAILURE() << "the write did not fail";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.Status, 101);
    EXPECT_EQ(stop.Report, "Runtime error 101 at 0002:0042.");
  }
  sigset_t pending;
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "the SIGPIPE was left for later";
}

TEST_F(ApplicationFileTest, ClearsTheScreenInTheAttributeInForce) {
  ConsoleWrite("leftover");
  Console.CurrentAttr = 0x0B;
  WriteApplicationFile();
  EXPECT_EQ(RowText(1), std::string(80, ' '));
  EXPECT_EQ(AttrAt(1, 1), 0x0B);
  EXPECT_EQ(ConsoleWhereX(), 1);
  EXPECT_EQ(ConsoleWhereY(), 1);
}

}  // namespace
