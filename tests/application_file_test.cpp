// TAVIX.APP byte for byte, and what the writer does when the disk says no.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "app/applicant.h"
#include "app/application_file.h"
#include "console/run_error.h"
#include "support/process.h"
#include "support/screen_helpers.h"

namespace {

// The untouched file with the 17 data lines and the four answers (Y or N) given.
std::string ExpectedFile(const std::vector<std::string>& dataLines, const std::string& answers) {
  std::vector<std::string> lines = UntouchedApplicationLines();
  for (size_t i = 0; i < 6; ++i) lines[4 + i] = dataLines[i];
  for (size_t i = 6; i < 17; ++i) lines[5 + i] = dataLines[i];
  for (size_t i = 0; i < 4; ++i)
    if (answers[i] == 'Y') lines[23 + i].replace(55, std::string::npos, "TRUE");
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
    VersionText = "1.30";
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
