// Whole runs of the program from a key script to the bytes of TAVIX.APP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application_file.h"
#include "app/program.h"
#include "console/headless.h"
#include "support/mouse_run.h"
#include "support/screen_helpers.h"

namespace {

// Plays key scripts through the whole program and checks the file it writes. Each test builds a
// KeyScript and the expected lines, starting from those of an untouched application, and
// RunAndExpectFile does the run and the comparison. Field values are appended to their untouched
// line, while SetAnswer overwrites from offset 55 to the end. Its questions count from 1, and a
// line shorter than 55 characters would make replace throw.
void SetAnswer(std::vector<std::string>& file, int question) {
  std::string& line = file[AppLine::HubOrHostAnswer + question - 1];
  line.replace(55, std::string::npos, "TRUE");
}

// Runs the program on the script in a fresh directory and compares the file
// line by line, the maker's notice aside.
void RunAndExpectFile(KeyScript& script, const std::vector<std::string>& expected) {
  ScratchDirectory dir;
  HeadlessConsole console;
  console.Load(script);
  std::string report;
  ASSERT_EQ(RunJoinkit(console, report), 0) << report;
  // Leftover keys mean the program ended before the script did, which a matching file alone would
  // not reveal.
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(console.ChecksRan(), script.ChecksPlaced()) << "checks that never ran";

  const std::string bytes = ReadFileBytes(ApplicationFileName);
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLfLines(bytes, lines)) << "a line without CR LF after line " << lines.size();
  // Must stop the helper on a mismatch, because the loop below indexes expected with positions in
  // lines.
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == AppLine::Notice) continue;
    EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
  }
}

TEST(WholeRun, EveryFieldFilledThroughTheForms) {
  KeyScript script;
  script.Keys({"Enter"});
  // Personal form.
  script.Keys({"Enter"}).Type("Smith").Keys({"Home"}).Type("Jane ")
      .Keys({"Ctrl-Right", "Ctrl-Left"}).Type("Q. ").Keys({"Enter", "Down"});
  // Home and Ins put the cursor on the "1" in overwrite mode, so "34" replaces "12". EditField
  // restores the insert mode when it ends, so the next field inserts again.
  script.Keys({"Enter"}).Type("12 Elm Street").Keys({"Home", "Ins"}).Type("34")
      .Keys({"Enter", "Down"});
  // Ctrl-Left stops on the "j" and Ctrl-End turns "junk" into four spaces without shortening the
  // text, so five spaces end the expected line.
  script.Keys({"Enter"}).Type("Springfield, XX junk").Keys({"Ctrl-Left", "Ctrl-End", "Enter", "Down"});
  script.Keys({"Enter"}).Type("97999").Keys({"Enter"})
      .Keys({"Enter", "End"}).Type("-1234").Keys({"Enter"})
      .Keys({"Enter"}).Type("000").Keys({"Esc", "Down"});
  // The Ctrl-P prompt starts with "070" in overwrite mode, so 1 and 4 make "140". The code goes in
  // as "%140%" and the date is typed behind it.
  script.Keys({"Enter", "Ctrl-P", "1", "4", "Enter"}).Type("01/02/1970").Keys({"Enter", "Down"});
  script.Keys({"Enter"}).Type("555-0123").Keys({"Enter", "Down", "Enter"});
  // BBS form, row by row.
  for (const char* text : {"Harbor Lights", "555-0188", "28.8k V.34", "555-0189", "14.4k V.32bis",
                           "Nightowl 2.10", "03/15/1991", "1:234/567", "harbor.example.net"})
    script.Keys({"Enter"}).Type(text).Keys({"Enter", "Down"});
  script.Keys({"Enter"});
  // Row 5 shows one name and stores another.
  script.Keys({"Down", "Down", "Down", "Down", "Enter"});
  script.Keys({"y", "n", "Y"}).Type("harbor").Keys({"Enter", "Esc"});
  script.Keys({"Enter"});

  std::vector<std::string> file = UntouchedApplicationLines();
  file[AppLine::FullName] += "Jane Q. Smith";
  file[AppLine::StreetAddress] += "34 Elm Street";
  file[AppLine::CityState] += "Springfield, XX     ";
  file[AppLine::ZipCode] += "97999-1234";
  file[AppLine::Birthday] += "%140%01/02/1970";
  file[AppLine::VoicePhone] += "555-0123";
  file[AppLine::BbsName] += "Harbor Lights";
  file[AppLine::BbsPhone1] += "555-0188";
  file[AppLine::ModemType1] += "28.8k V.34";
  file[AppLine::BbsPhone2] += "555-0189";
  file[AppLine::ModemType2] += "14.4k V.32bis";
  file[AppLine::BbsSoftware] += "Nightowl 2.10";
  file[AppLine::Mailer] += " XE        ExpressMail       ";
  file[AppLine::InternetAddress] += "harbor.example.net";
  file[AppLine::FidoNode] += "1:234/567";
  file[AppLine::BbsStartDate] += "03/15/1991";
  file[AppLine::SubDomain] += "harbor";
  SetAnswer(file, 1);
  SetAnswer(file, 3);
  RunAndExpectFile(script, file);
}

TEST(WholeRun, EscapedFormsAndATypedMailer) {
  KeyScript script;
  script.Keys({"Enter", "Esc", "Esc"});
  script.Keys({"Up", "Enter"}).Type("Tomcat 2.1").Keys({"Enter"});
  // Enter accepts the default yes for questions 1 and 3, with n for question 2 between them; the
  // next Enter leaves the sub-domain empty.
  script.Keys({"Enter", "n", "Enter", "Enter", "n"});
  script.Keys({"Enter"});

  std::vector<std::string> file = UntouchedApplicationLines();
  file[AppLine::Mailer] += "Tomcat 2.1";
  SetAnswer(file, 1);
  SetAnswer(file, 3);
  RunAndExpectFile(script, file);
}

TEST(WholeRun, UntouchedRunWritesAnEmptyApplication) {
  KeyScript script;
  script.Keys(UntouchedRunKeys());
  RunAndExpectFile(script, UntouchedApplicationLines());
}

TEST(WholeRun, ByMouse) {
  KeyScript script;
  script.Keys(MouseRunKeys());
  RunAndExpectFile(script, MouseRunApplication());
}

}  // namespace
