// The application asked line by line: the built program with its answers on
// standard input writes the file the full screen writes with the same
// answers, refuses what a field would not take, keeps its draft when the
// input ends early, and shows nothing but plain lines.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/application_file.h"
#include "app/program.h"
#include "console/headless.h"
#include "support/process.h"
#include "support/pty_program.h"
#include "support/screen_helpers.h"
#include "terminal/input/input_charset.h"

namespace {

// One application's answers, as a sysop would give them; texts in UTF-8.
struct AnswerSet {
  const char* Name;
  std::vector<std::string> Personal;  // up to 6; the rest left alone
  std::vector<std::string> Bbs;       // up to 9
  int Mailer = 0;                     // 0: none picked; 1..19, 19 Unlisted
  std::string Unlisted;               // typed for Unlisted
  std::string Answers = "    ";       // four of y, n, or ' ' for the default
  std::string SubDomain;              // after a yes (or the default) on the third
};

bool EmailYes(const AnswerSet& set) { return set.Answers[2] != 'n'; }

std::vector<std::string> Padded(std::vector<std::string> values, size_t count) {
  values.resize(count);
  return values;
}

// The answers as lines for the line mode.
std::string AnswerLines(const AnswerSet& set) {
  std::string text;
  for (const auto& v : Padded(set.Personal, 6)) text += v + "\n";
  for (const auto& v : Padded(set.Bbs, 9)) text += v + "\n";
  text += (set.Mailer == 0 ? "" : std::to_string(set.Mailer)) + "\n";
  if (set.Mailer == 19) text += set.Unlisted + "\n";
  for (int q = 0; q < 4; ++q) {
    text += set.Answers[q] == ' ' ? "\n" : std::string(1, set.Answers[q]) + "\n";
    if (q == 2 && EmailYes(set)) text += set.SubDomain + "\n";
  }
  return text;
}

std::string Cp437(const std::string& utf8) { return InputCharset().ToCp437(utf8, '?'); }

// The same answers as keys on the full screen.
KeyScript AnswerKeys(const AnswerSet& set) {
  KeyScript keys;
  keys.Keys({"Enter"});
  for (const auto& form : {Padded(set.Personal, 6), Padded(set.Bbs, 9)}) {
    for (const auto& v : form) {
      if (!v.empty()) keys.Keys({"Enter"}).Type(Cp437(v)).Keys({"Enter"});
      keys.Keys({"Down"});
    }
    keys.Keys({"Enter"});
  }
  if (set.Mailer == 0) keys.Keys({"Esc"});
  for (int row = 1; row < set.Mailer; ++row) keys.Keys({"Down"});
  if (set.Mailer != 0) keys.Keys({"Enter"});
  if (set.Mailer == 19) keys.Type(Cp437(set.Unlisted)).Keys({"Enter"});
  for (int q = 0; q < 4; ++q) {
    keys.Keys({set.Answers[q] == 'y' ? "y" : set.Answers[q] == 'n' ? "n" : "Enter"});
    if (q == 2 && EmailYes(set)) keys.Type(Cp437(set.SubDomain)).Keys({"Enter"});
  }
  return keys.Keys({"Enter"});
}

std::string FullScreenFile(const AnswerSet& set) {
  ScratchDirectory dir;
  HeadlessConsole console;
  console.Load(AnswerKeys(set));
  std::string report;
  EXPECT_EQ(RunJoinkit(console, report), 0) << report;
  EXPECT_EQ(console.KeysLeft(), 0u);
  return ReadFileBytes(ApplicationFileName);
}

// The built program in `dir`, its drafts in the folder's own state folder,
// in a UTF-8 locale, the input from a file.
ProcessResult RunLines(const std::string& dir, const std::string& input, std::vector<std::string> args = {"--plain"}) {
  std::ofstream(dir + "/input") << input;
  std::vector<std::string> argv = {"env", "LC_ALL=C.UTF-8", "XDG_STATE_HOME=" + dir + "/state", JOINKIT_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, {.WorkingDirectory = dir, .StdinPath = dir + "/input"});
}

// Plain lines only: no escape or other control byte but the line end, and
// no line wider than 80 columns (a UTF-8 character is one column).
void ExpectPlainLines(const std::string& text, const char* stream) {
  size_t columns = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      columns = 0;
      continue;
    }
    ASSERT_FALSE(byte < 0x20 || byte == 0x7F) << stream << " holds control byte " << int(byte);
    if ((byte & 0xC0) != 0x80) ++columns;
    ASSERT_LE(columns, 80u) << stream << " has a line over 80 columns";
  }
}

const std::string k50(50, 'x');
const std::string k55 = "a" + std::string(53, '-') + "z";

const AnswerSet kSets[] = {
    {"EveryFieldAndAListedMailer",
     {"Jane Q. Smith", "34 Elm Street", "Springfield, XX", "97999-1234", "01/02/1970", "555-0123"},
     {"Harbor Lights", "555-0188", "28.8k V.34", "555-0189", "14.4k V.32bis", "Nightowl 2.10", "03/15/1991",
      "1:234/567", "harbor.example.net"},
     5, "", "yny ", "harbor"},
    {"NothingTyped", {}, {}, 0, "", "nnnn", ""},
    {"DefaultsAndAnUnlistedMailer", {"Tom Cat", "", "", "", "", "555-0199"}, {"", "", "", "", "", "Tomcat 2.1"},
     19, "Tomcat 2.1", "    ", ""},
    {"CodePage437LettersSpacesAndFullWidths",
     {"Jérôme Façade", "  padded  ", k50, "½ mile from the Straße", "", "%140%01/02/1970"},
     {k50, "", "", "", "", "", "", "", "ñandú"}, 19, k55, "nnyn", k55},
    {"LastListedMailerAndNoEmail", {"A"}, {"B"}, 18, "", "nyny", "never asked"},
};

TEST(LineMode, WritesTheFileTheFullScreenWritesForEachAnswerSet) {
  for (const AnswerSet& set : kSets) {
    SCOPED_TRACE(set.Name);
    FreshDirectory dir("joinkit-lines");
    const ProcessResult r = RunLines(dir.Path(), AnswerLines(set));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/TAVIX.APP"), FullScreenFile(set));
    ExpectPlainLines(r.Out, "standard output");
    EXPECT_NE(r.Out.find("The application is written to TAVIX.APP."), std::string::npos);
  }
}

// Each bad answer is told on standard error with its limit and asked again;
// the file is the one the good answers alone write.
TEST(LineMode, RefusesWhatAFieldWouldNotTakeAndAsksAgain) {
  struct Refusal {
    size_t Before;    // the good answer it goes before, from 0
    std::string Bad;  // the line refused
    std::string Why;  // what standard error says
  };
  const Refusal refusals[] = {
      {0, "<", "there is no field before this one to go back to"},
      {0, std::string(51, 'n'), "at most 50 characters go here; this has 51"},
      {6, "Harbor \xE2\x82\xAC", "character 8 is a control character or not in code page 437"},
      {6, "tab\there", "character 4 is a control character or not in code page 437"},
      {15, "20", "enter a number from 1 to 19"},
      {15, "0", "enter a number from 1 to 19"},
      {15, "five", "enter a number from 1 to 19"},
      {16, std::string(56, 'm'), "at most 55 characters go here; this has 56"},
      {17, "maybe", "answer y (yes) or n (no)"},
      {20, std::string(56, 's'), "at most 55 characters go here; this has 56"},
  };
  AnswerSet set{"Refusals", {"Jane"}, {"Harbor"}, 19, "Tomcat", "yny ", "harbor"};
  std::vector<std::string> good;
  const std::string lines = AnswerLines(set);
  for (size_t at = 0, end; (end = lines.find('\n', at)) != std::string::npos; at = end + 1)
    good.push_back(lines.substr(at, end - at));
  std::string input, told;
  for (size_t i = 0; i < good.size(); ++i) {
    for (const auto& r : refusals)
      if (r.Before == i) {
        input += r.Bad + "\n";
        told += "Not taken: " + r.Why + ".\n";
      }
    input += good[i] + "\n";
  }
  FreshDirectory dir("joinkit-lines");
  const ProcessResult r = RunLines(dir.Path(), input);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, told);
  ExpectPlainLines(r.Err, "standard error");
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/TAVIX.APP"), FullScreenFile(set));
}

// Going back with '<' and emptying with '.' within a form.
TEST(LineMode, GoesBackWithinAFormAndEmptiesAField) {
  FreshDirectory dir("joinkit-lines");
  // Name, street, back to the street, a new street, the city then emptied
  // again from the zip code's prompt.
  const std::string input = "Jane\nOld Street\n<\nNew Street\nTown\n<\n.\n" + std::string(3, '\n') +
                            std::string(9, '\n') + "\nn\nn\nn\nn\n";
  const ProcessResult r = RunLines(dir.Path(), input);
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Street Address [Old Street]: "), std::string::npos);
  EXPECT_NE(r.Out.find("City, State [Town]: "), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/TAVIX.APP"),
            FullScreenFile({"", {"Jane", "New Street"}, {}, 0, "", "nnnn", ""}));
}

// Input that ends early leaves status 161, one line on standard error and
// the draft; a run with --resume, empty lines for what was kept and the rest
// of the answers writes the file a single run writes.
TEST(LineMode, InputEndingEarlyKeepsTheDraftForAResumedRun) {
  const AnswerSet& set = kSets[0];
  std::vector<std::string> lines;
  const std::string all = AnswerLines(set);
  for (size_t at = 0, end; (end = all.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(all.substr(at, end - at));
  const std::string expected = FullScreenFile(set);
  for (const size_t given : {size_t{4}, size_t{15}, size_t{16}, size_t{18}, lines.size() - 1}) {
    SCOPED_TRACE("input ending after " + std::to_string(given) + " answers");
    FreshDirectory dir("joinkit-lines");
    std::string first;
    for (size_t i = 0; i < given; ++i) first += lines[i] + "\n";
    const ProcessResult cut = RunLines(dir.Path(), first);
    EXPECT_EQ(cut.Status, 161);
    EXPECT_EQ(cut.Err, "joinkit: input ended; the draft is kept; go on with: joinkit --plain --resume\n");
    ExpectPlainLines(cut.Out, "standard output");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/TAVIX.APP"));

    std::string rest(given, '\n');
    for (size_t i = given; i < lines.size(); ++i) rest += lines[i] + "\n";
    const ProcessResult resumed = RunLines(dir.Path(), rest, {"--plain", "--resume"});
    EXPECT_EQ(resumed.Status, 0) << resumed.Err;
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/TAVIX.APP"), expected);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path() + "/state/joinkit")) << "the draft outlived the file";
  }
}

// Without --resume the draft is offered as a question first: the default
// (an empty line) goes on with it, n starts afresh.
TEST(LineMode, OffersTheDraftAsAQuestion) {
  struct Case {
    std::string Answer;
    std::string Name;  // in the file the run writes
  };
  for (const Case& c : {Case{"", "Jane"}, Case{"y", "Jane"}, Case{"n", "Joe"}}) {
    SCOPED_TRACE("answered '" + c.Answer + "'");
    FreshDirectory dir("joinkit-lines");
    EXPECT_EQ(RunLines(dir.Path(), "Jane\n").Status, 161);
    const std::string name = c.Answer == "n" ? "Joe" : "";
    const ProcessResult r = RunLines(dir.Path(), c.Answer + "\n" + name + "\n" + std::string(15, '\n') + "n\nn\nn\nn\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("An application was interrupted before it was written.\nIt was last kept on ", 0), 0u) << r.Out;
    EXPECT_EQ(ReadFileBytes(dir.Path() + "/TAVIX.APP"), FullScreenFile({"", {c.Name}, {}, 0, "", "nnnn", ""}));
  }
}

// In a single-byte locale the answers are read, and the values shown, in
// that set: the file holds the code page 437 letters.
TEST(LineMode, ReadsAndShowsTheLocalesSingleByteSet) {
  FreshDirectory dir("joinkit-lines");
  std::ofstream(dir.Path() + "/input") << "J\xE9r\xF4me\n<\n" + std::string(16, '\n') + "n\nn\nn\nn\n";
  const ProcessResult r = RunProcess({"env", "LC_ALL=de_DE.ISO-8859-1", "XDG_STATE_HOME=" + dir.Path() + "/state",
                                      JOINKIT_BINARY},
                                     {.WorkingDirectory = dir.Path(), .StdinPath = dir.Path() + "/input"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("Your Full Name [J\xE9r\xF4me]: "), std::string::npos) << r.Out;
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/TAVIX.APP"), FullScreenFile({"", {"Jérôme"}, {}, 0, "", "nnnn", ""}));
}

// --edit gives every question its value: empty lines write the file back
// byte for byte, a value longer than a line shown on lines of its own.
TEST(LineMode, EmptyLinesKeepAnEditedFileAsItIs) {
  FreshDirectory dir("joinkit-lines");
  std::string file = FullScreenFile(kSets[0]);
  const std::string label = "Your Name    - ";
  file.replace(file.find(label) + label.size(), std::string("Jane Q. Smith").size(), std::string(200, 'Q'));
  std::ofstream(dir.Path() + "/old.app", std::ios::binary) << file;
  const ProcessResult r = RunLines(dir.Path(), std::string(21, '\n'), {"--plain", "--edit=old.app"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(ReadFileBytes(dir.Path() + "/old.app"), file);
  ExpectPlainLines(r.Out, "standard output");
  EXPECT_NE(r.Out.find("Your Full Name now holds:\n  QQQ"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("Would you be willing to be a Hub or Host? [Y/n] "), std::string::npos);
  EXPECT_NE(r.Out.find("Would you like more information on Tavix's InterBBS Games? [y/N] "), std::string::npos);
}

TEST(LineMode, InputEndingBeforeAnyAnswerKeepsNothing) {
  FreshDirectory dir("joinkit-lines");
  const ProcessResult r = RunLines(dir.Path(), "", {});
  EXPECT_EQ(r.Status, 161);
  EXPECT_EQ(r.Err, "joinkit: the input ended before the application was complete.\n");
  EXPECT_NE(r.Out.find("Your Full Name: \n"), std::string::npos) << "standard input that is no terminal";
}

// In a terminal, ACCESSIBLE and a dumb TERM choose the line mode: no escape
// byte goes out and the terminal's modes are the same afterwards.
TEST(LineMode, AccessibleAndDumbTerminalsChooseItInATerminal) {
  struct Case {
    const char* Name;
    std::string Term;
    std::vector<std::pair<std::string, std::string>> Environment;
    bool Lines;
  };
  const Case cases[] = {
      {"ACCESSIBLE=1", "xterm-256color", {{"ACCESSIBLE", "1"}}, true},
      {"TERM=dumb", "dumb", {}, true},
      {"an empty ACCESSIBLE", "xterm-256color", {{"ACCESSIBLE", ""}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    PtyProgram program({.Term = c.Term, .KeepTerminal = true, .Environment = c.Environment});
    const std::string modes = program.Pty().SttyState();
    ASSERT_TRUE(program.Start());
    program.Settle();
    const std::string& shown = program.Pty().Output();
    EXPECT_EQ(shown.find('\x1b') == std::string::npos, c.Lines);
    EXPECT_EQ(shown.find("Your Full Name: ") != std::string::npos, c.Lines);
    if (!c.Lines) continue;
    program.Pty().Send(AnswerLines(kSets[0]));
    EXPECT_EQ(program.Pty().Finish(), 0);
    EXPECT_EQ(program.Pty().Output().find('\x1b'), std::string::npos);
    EXPECT_EQ(program.Pty().SttyState(), modes);
    EXPECT_EQ(ReadFileBytes(program.Directory() + "/TAVIX.APP"), FullScreenFile(kSets[0]));
  }
}

// Ctrl-C stops the run and a hangup ends its input, while it waits for an
// answer; neither writes the file.
TEST(LineMode, CtrlCAndAHangupEndTheRunAsOnTheFullScreen) {
  for (const bool hangUp : {false, true}) {
    SCOPED_TRACE(hangUp ? "a hangup" : "Ctrl-C");
    PtyProgram program({.Environment = {{"ACCESSIBLE", "1"}}});
    ASSERT_TRUE(program.Start());
    program.Settle();
    program.SendAndSettle("Jane\r");
    if (hangUp)
      program.Pty().HangUp();
    else
      program.Type("\x03");
    EXPECT_EQ(program.Pty().Finish(), hangUp ? 161 : 255);
    EXPECT_FALSE(std::filesystem::exists(program.Directory() + "/TAVIX.APP"));
  }
}

// A keep that fails (a file-size limit stands in for a full disk) is told
// however the run ends, an ending signal too, as on the full screen.
TEST(LineMode, AnEndingSignalTellsThatTheDraftCouldNotBeKept) {
  PtyProgram program({.Environment = {{"ACCESSIBLE", "1"}}});
  ASSERT_TRUE(program.Start());
  program.Settle();
  program.SendAndSettle("Jane\r");
  const rlimit small{1024, 1024};
  ASSERT_EQ(prlimit(program.Pty().Pid(), RLIMIT_FSIZE, &small, nullptr), 0);
  program.SendAndSettle("1 Main St\r");
  program.Pty().Signal(SIGTERM);
  EXPECT_EQ(program.Pty().Finish(), 128 + SIGTERM);
  const std::string note =
      "joinkit: the draft could not be kept in " + program.Directory() + "/joinkit: File too large\r\n";
  EXPECT_NE(program.Pty().Output().find(note), std::string::npos) << program.Pty().Output();
}

}  // namespace
