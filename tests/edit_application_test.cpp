// --edit: an application Joinkit wrote is read back byte for byte, and any
// other file is refused with its line before the terminal is touched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/applicant.h"
#include "app/application_file.h"
#include "app/mailer_rows.h"
#include "app/program.h"
#include "app/version.h"
#include "support/process.h"
#include "support/pty_program.h"
#include "support/screen_helpers.h"

namespace {

// One case for the round-trip test: the record to write out, read back and compare, and the name
// that a failure trace shows for it.
struct RoundTrip {
  std::string Name;
  ApplicantRecord Record;
};

// Gives pointers into the caller's record, so that a loop can set each text in place; they are
// valid only while that record lives. A text field added to the record needs an entry here, or the
// cases that fill every text will miss it.
std::vector<std::string*> Texts(ApplicantRecord& a) {
  return {&a.FullName,  &a.StreetAddress, &a.CityState,   &a.ZipCode,         &a.Birthday,
          &a.VoicePhone, &a.BbsName,      &a.BbsPhone1,   &a.ModemType1,      &a.BbsPhone2,
          &a.ModemType2, &a.BbsSoftware,  &a.Mailer,      &a.InternetAddress, &a.FidoNode,
          &a.BbsStartDate, &a.SubDomain};
}

// Builds records that together cover the text lengths, byte values, mailers and yes/no answers
// that a written file must carry back unchanged.
std::vector<RoundTrip> RoundTrips() {
  std::vector<RoundTrip> cases;
  cases.push_back({"empty", {}});
  RoundTrip full{"every text at 255 characters", {}};
  char fill = 'A';
  // Each field gets its own letter, 'A' for FullName up to 'Q' for SubDomain, so two fields
  // swapped on reading would change the bytes. 255 is the longest text the reader accepts.
  for (std::string* text : Texts(full.Record)) *text = std::string(255, fill++);
  // Questions count from 1, so element 0 stays 0.
  full.Record.Answers = {0, 1, 1, 1, 1};
  cases.push_back(full);
  RoundTrip colours{"colour codes", {}};
  for (std::string* text : Texts(colours.Record)) *text = "%141%Harbor %007%Lights%";
  // The sub-domain goes with a yes to question 3, so a case that fills SubDomain also sets this
  // answer.
  colours.Record.Answers[3] = 1;
  cases.push_back(colours);
  RoundTrip letters{"code page 437 letters", {}};
  // Bytes above 0x7F, up to 0xFF, must pass through as they are. A hex escape runs on while hex
  // digits follow, so the letter after \x81 must not be one of a to f.
  for (std::string* text : Texts(letters.Record)) *text = "M\x81ller \xE1\x9B\xB0\xDB\xFF";
  letters.Record.Answers[3] = 1;
  cases.push_back(letters);
  for (size_t row = 0; row < MailerStoredTable.size(); ++row) {
    RoundTrip mailer{"mailer row " + std::to_string(row + 1), {}};
    mailer.Record.Mailer = MailerStoredTable[row];
    cases.push_back(mailer);
  }
  RoundTrip unlisted{"an unlisted mailer", {}};
  unlisted.Record.Mailer = "Argus 3.210";
  cases.push_back(unlisted);
  for (int answers = 0; answers < 16; ++answers) {
    RoundTrip combination{"answers " + std::to_string(answers), {}};
    // Bit q - 1 holds the answer to question q: 5 is binary 0101, a yes to questions 1 and 3,
    // which also brings in the sub-domain below.
    for (size_t q = 1; q <= 4; ++q) combination.Record.Answers[q] = (answers >> (q - 1)) & 1;
    if (combination.Record.Answers[3] != 0) combination.Record.SubDomain = "harbor";
    cases.push_back(combination);
  }
  return cases;
}

// Esc through every screen (and the about and closing pages) changes
// nothing, so the file comes back as it was.
TEST(EditApplication, EscThroughEveryScreenWritesTheSameBytes) {
  for (const RoundTrip& c : RoundTrips()) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory dir;
    Applicant = c.Record;
    VersionText = JoinkitVersion;
    const std::string original = ApplicationFileText();
    std::ofstream("old.app", std::ios::binary) << original;
    const auto read = LoadApplicationFile("old.app");
    ASSERT_TRUE(read.Ok()) << read.Fault().Text("old.app");
    HeadlessConsole console(std::vector<std::string>(12, "Esc"));
    JoinkitRun run;
    run.OutputPath = "old.app";
    run.Edited = read.Value();
    RunJoinkit(console, run);
    EXPECT_EQ(run.Status, 0) << run.Report;
    EXPECT_EQ(ReadFileBytes("old.app"), original);
  }
}

// Each file that is no application of Joinkit's, given to the program
// without a terminal: the one line, status 2, nothing on the terminal's side
// and the file as it was.
TEST(EditApplication, AFileThatIsNoApplicationIsRefusedWithItsLine) {
  std::vector<std::string> good;
  ASSERT_TRUE(SplitCrLfLines(
      [] {
        ClearApplicantRecord();
        VersionText = JoinkitVersion;
        return ApplicationFileText();
      }(),
      good));
  const auto join = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
  };
  const auto with = [&](size_t line, const std::string& text) {
    auto lines = good;
    lines[line - 1] = text;
    return join(lines);
  };
  const std::string question = "\"Are you willing to be a HUB or Host?                   \"";
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Error;  // after "joinkit: old.app"
  } cases[] = {
      {"an empty file", "", ":1: expected 36 lines; the file is empty"},
      {"35 lines", join({good.begin(), good.end() - 1}), ":36: expected 36 lines; the file ends after line 35"},
      {"37 lines", join(good) + "more\r\n", ":37: expected the end of the file after line 36"},
      {"LF line ends", "Tavix Application v1.30 (05/02/96)\n", ":1: expected a line that ends in CR LF"},
      {"no line end after the last line", join(good).substr(0, join(good).size() - 2),
       ":36: expected a line that ends in CR LF"},
      {"another title", with(1, "Tavix Application"), ":1: expected \"Tavix Application v\", a version and \" (05/02/96)\""},
      {"a label that differs", with(5, "Your Nam     - Jane"), ":5: expected \"Your Name    - \""},
      {"a text over 255 characters", with(12, "BBS Name     - " + std::string(256, 'x')),
       ":12: expected at most 255 characters after \"BBS Name     - \""},
      {"an answer that is neither", with(24, good[23].substr(0, 55) + "MAYBE"),
       ":24: expected " + question + " followed by TRUE or FALSE"},
      {"an answer in lower case", with(24, good[23].substr(0, 55) + "true"),
       ":24: expected " + question + " followed by TRUE or FALSE"},
      {"a fixed line changed", with(31, "Node Number   : 517:12"), ":31: expected \"Node Number   : 517:  \""},
      {"a rule cut short", with(11, std::string(46, '-')), ":11: expected a rule of 47 \"-\""},
      // Of two faults the earlier is told, whatever kinds they are.
      {"a wrong label before a bare LF",
       [&] {
         auto lines = good;
         lines[4] = "Your Nam     - Jane";
         lines[9] = "Voice Phone  - 555\n0100";
         return join(lines);
       }(),
       ":5: expected \"Your Name    - \""},
      {"a bare CR in a line", with(3, " \r"), ":3: expected a line that ends in CR LF"},
      // Only the first 64 KiB are read, so this line has no end, but what is
      // told is that it is far too long for its field.
      {"a text over 64 KiB", with(12, "BBS Name     - " + std::string(70000, 'x')),
       ":12: expected at most 255 characters after \"BBS Name     - \""},
      {"a directory", "", ": cannot be read: Is a directory"},
      {"no such file", "", ": cannot be read: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory dir;
    const std::string name = c.Name;
    if (name == "a directory")
      std::filesystem::create_directory("old.app");
    else if (name != "no such file")
      std::ofstream("old.app", std::ios::binary) << c.Bytes;
    const auto r = RunProcess({JOINKIT_BINARY, "--edit", "old.app"}, {.WorkingDirectory = dir.Path()});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "joinkit: old.app" + c.Error + "\n");
    EXPECT_EQ(r.Out, "") << "the terminal's side was written";
    if (name != "a directory" && name != "no such file") {
      EXPECT_EQ(ReadFileBytes("old.app"), c.Bytes);
    }
  }
  // A good file gets past the check, on to the line mode, whose input ends
  // at once.
  ScratchDirectory dir;
  std::ofstream("old.app", std::ios::binary) << join(good);
  const auto r = RunProcess({JOINKIT_BINARY, "--edit=old.app"}, {.WorkingDirectory = dir.Path()});
  EXPECT_EQ(r.Status, 161) << r.Err;
}

// A FIFO and a device are refused as files that are no application, at once:
// opening and reading them never waits for a writer or for data.
TEST(EditApplication, AFifoOrADeviceIsRefusedWithoutWaiting) {
  const struct {
    const char* Name;
    const char* Device;  // nullptr: a FIFO with no writer
  } cases[] = {{"a FIFO", nullptr}, {"a device that never ends", "/dev/zero"}, {"an empty device", "/dev/null"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ScratchDirectory dir;
    if (c.Device)
      std::filesystem::create_symlink(c.Device, "old.app");
    else
      ASSERT_EQ(mkfifo("old.app", 0600), 0);
    const auto r = RunProcess({JOINKIT_BINARY, "--edit", "old.app"}, {.WorkingDirectory = dir.Path()});
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.Err, "joinkit: old.app: cannot be read: not a regular file\n");
    EXPECT_EQ(r.Out, "");
  }
}

// A row of what the terminal shows, glyphs outside ASCII as '?'.
std::string ShownRow(const TerminalEmulator& screen, int row) {
  std::string text;
  for (const auto& cell : screen.Cells[row - 1]) text += cell.Glyph < 0x80 ? static_cast<char>(cell.Glyph) : '?';
  return text;
}

// The row the cursor waits on, which is the focus's.
std::string FocusRow(const TerminalEmulator& screen) { return ShownRow(screen, screen.Row); }

bool Shows(const TerminalEmulator& screen, const std::string& what) {
  for (int row = 1; row <= ScreenRows; ++row)
    if (ShownRow(screen, row).find(what) != std::string::npos) return true;
  return false;
}

// What each screen of the real program shows for a file written by hand:
// the forms its texts, the mailer list its row under the bar, the questions
// its answers as their defaults (which Esc keeps), the sub-domain entry its
// text; and going through them so writes the same bytes again.
TEST(EditApplication, EachScreenShowsWhatTheFileHolds) {
  std::vector<std::string> lines = UntouchedApplicationLines();
  lines[4] = "Your Name    - Jane Doe";
  lines[11] = "BBS Name     - Harbor Lights";
  lines[17] = "Mailer       -  XE        ExpressMail       ";
  lines[21] = "Sub-Domain   - harbor";
  lines[23].replace(55, 5, "TRUE");
  lines[25].replace(55, 5, "TRUE");
  std::string file;
  for (const auto& line : lines) file += line + "\r\n";
  PtyProgram program;
  std::ofstream(program.Directory() + "/old.app", std::ios::binary) << file;
  ASSERT_TRUE(program.Start({JoinkitBinary(), "--edit", "old.app"}));
  program.Settle();
  program.Type("\r");
  EXPECT_TRUE(Shows(program.Screen(), "Jane Doe")) << "the Personal form";
  program.Type("\x1b");
  EXPECT_TRUE(Shows(program.Screen(), "Harbor Lights")) << "the BBS form";
  program.Type("\x1b");
  EXPECT_NE(FocusRow(program.Screen()).find(" XE       BeeMail "), std::string::npos)
      << "the mailer list's bar: " << FocusRow(program.Screen());
  program.Type("\x1b");
  const struct {
    const char* Shown;
    const char* Key;
  } questions[] = {{"Hub or Host? Yes", "\x1b"},
                   {"InterBBS Games? No", "\x1b"},
                   {"E-Mail access for your BBS? Yes", "\r"}};
  for (const auto& q : questions) {
    EXPECT_NE(FocusRow(program.Screen()).find(q.Shown), std::string::npos) << FocusRow(program.Screen());
    program.Type(q.Key);
  }
  EXPECT_TRUE(Shows(program.Screen(), "> harbor")) << "the sub-domain entry";
  program.TypeAll({"\r", "n"});
  ASSERT_TRUE(program.Running());
  program.Type("\r");
  EXPECT_EQ(program.Pty().Finish(), 0);
  EXPECT_EQ(ReadFileBytes(program.Directory() + "/old.app"), file);
}

}  // namespace
