// The line mode's questions: each screen's words and fields as plain lines,
// one prompt at a time, nothing redrawn and no hint repeated. Values are
// checked against the fields' own rules and refused with the limit they
// pass, never cut or changed.
#include "line_mode.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "applicant.h"
#include "banner.h"
#include "console/backend.h"
#include "draft.h"
#include "field_rules.h"
#include "mailer_list.h"
#include "mailer_rows.h"
#include "network_pages.h"
#include "resume_prompt.h"
#include "row_form.h"

namespace {

constexpr size_t kLineColumns = 80;

// Nothing is shown and no key is read: the file writer's clear lands in the
// cells, and a wait for a slow FIFO still ends on Ctrl-C.
class LineBackend : public ConsoleBackend {
 public:
  void Show(const ConsoleRecord&) override {}
  KeyEvent ReadKey() override { return BreakKey(); }
  bool KeyWaiting() override { return false; }
  WaitEnd Pause(int) override { return LineInterrupted() ? WaitEnd::Break : WaitEnd::Done; }
  void Bell() override {}
  WaitEnd WaitWritable(int fd) override { return WaitLineWritable(fd) ? WaitEnd::Done : WaitEnd::Break; }
};

bool g_inputEnded = false;

// --- Text ---------------------------------------------------------------------

std::string Shown(std::string_view cp437) { return Lines().FromCp437(cp437); }

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Runs of spaces that line up columns on the screen read as one.
std::string Collapsed(std::string_view text) {
  std::string out;
  for (const char c : Trimmed(text))
    if (c != ' ' || out.back() != ' ') out += c;
  return out;
}

void SayLine(std::string_view cp437) { Say(Shown(cp437) + "\n"); }

// A page's lines as text: its blank rows, which place things on the screen,
// become one empty line at most, and none at the end.
void SayParagraphs(const std::vector<std::string>& lines) {
  bool blank = true;  // an empty line went before, or nothing did
  for (const auto& line : lines) {
    const std::string_view text = Trimmed(line);
    if (text.empty() && blank) continue;
    blank = text.empty();
    SayLine(text);
  }
}

// --- Answers ------------------------------------------------------------------

// A value taken is kept at once: no frame is waiting to go first, and the
// next prompt, which may wait for a slow reader, must not go out while the
// keep holds the ending signals back.
void KeepValue() {
  KeepDraft();
  KeepDueDraft();
}

void Refuse(const std::string& why) { Complain("Not taken: " + why + ".\n"); }

// The answer to a prompt; the end of the input stops the run, the draft kept.
std::string ReadAnswer(const std::string& prompt) {
  Say(prompt);
  const auto line = ReadLine();
  if (!line) {
    g_inputEnded = true;
    SayAtEnd("\n");
    throw ProgramStop{InputEndedStatus, {}};
  }
  if (!Lines().Echoes) Say("\n");
  return *line;
}

// "Label [value]: ", or "Question? [value] "; a value too long for the line
// goes on lines of its own before the prompt.
std::string FieldPrompt(std::string_view label, const std::string& value) {
  const std::string end = label.ends_with('?') ? " " : ": ";
  if (value.empty()) return Shown(label) + end;
  if (label.size() + value.size() + 3 + end.size() <= kLineColumns) return Shown(label) + " [" + Shown(value) + "]" + end;
  SayLine(std::string(label) + " now holds:");
  for (size_t at = 0; at < value.size(); at += kLineColumns - 2) SayLine("  " + value.substr(at, kLineColumns - 2));
  return Shown(label) + " [as above]" + end;
}

enum class Reply { Typed, Kept, Emptied, Back };
struct TextReply {
  Reply What = Reply::Kept;
  std::string Text;  // Typed: in code page 437
};

// A field's value, asked until the field would take it.
TextReply AskText(std::string_view label, const std::string& current, uint8_t width, bool canGoBack) {
  for (;;) {
    const std::string line = ReadAnswer(FieldPrompt(label, current));
    if (line.empty()) return {};
    if (line == ".") return {Reply::Emptied, {}};
    if (line == "<") {
      if (canGoBack) return {Reply::Back, {}};
      Refuse("there is no field before this one to go back to");
      continue;
    }
    const std::string text = Lines().ToCp437(line);
    if (const auto why = FieldRefusal(text, width)) {
      Refuse(*why);
      continue;
    }
    return {Reply::Typed, text};
  }
}

void TakeInto(std::string& field, const TextReply& reply) {
  if (reply.What == Reply::Typed) field = reply.Text;
  if (reply.What == Reply::Emptied) field.clear();
}

bool AskYesNoLine(std::string_view question, bool defaultYes) {
  const std::string prompt = Shown(Trimmed(question)) + (defaultYes ? " [Y/n] " : " [y/N] ");
  for (;;) {
    std::string answer(Trimmed(ReadAnswer(prompt)));
    for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (answer.empty()) return defaultYes;
    if (answer == "y" || answer == "yes") return true;
    if (answer == "n" || answer == "no") return false;
    Refuse("answer y (yes) or n (no)");
  }
}

// A whole number from 1 to `last`; 0 for anything else.
size_t NumberIn(std::string_view text, size_t last) {
  text = Trimmed(text);
  if (text.empty() || text.size() > 3) return 0;
  size_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<size_t>(c - '0');
  }
  return n <= last ? n : 0;
}

// --- The screens, line by line -------------------------------------------------

bool AskToResumeLine(std::time_t keptAt, bool behind) {
  SayLine(ResumeNotice);
  SayLine(KeptAtText(keptAt));
  if (behind) SayLine(ResumeBehindNotice);
  return AskYesNoLine(ResumeQuestion, true);
}

void ShowAboutLines() {
  SayParagraphs(AboutPageWords());
  SayLine("");
  SayLine("Type each answer and press Enter. An empty line keeps the value in brackets;");
  SayLine("a line of only < goes back to the field before, one of only . empties a field.");
}

void AskForm(const RowFormSpec& form) {
  SayLine("");
  SayLine(form.Title);
  const size_t fields = form.Rows.size() - 1;  // the last row is Continue
  for (size_t i = 0; i < fields;) {
    const RowFormRow& row = form.Rows[i];
    const std::string_view label(row.Label);
    const TextReply reply = AskText(Collapsed(label.substr(0, label.find_last_not_of(" :") + 1)), Applicant.*row.Field, FormFieldWidth, i > 0);
    if (reply.What == Reply::Back) {
      --i;
      continue;
    }
    TakeInto(Applicant.*row.Field, reply);
    KeepValue();
    ++i;
  }
}

void AskPersonalLines() { AskForm(PersonalFormSpec); }
void AskBbsLines() { AskForm(BbsFormSpec); }

// An empty line leaves the mailer as it is, as Esc leaves the list.
void AskMailerLine() {
  SayLine("");
  SayLine(MailerListTitle);
  const size_t rows = MailerDisplayTable.size();
  for (size_t i = 0; i < rows; ++i) {
    std::string line = i < 9 ? " " : "";
    SayLine(line.append(std::to_string(i + 1)).append(". ").append(Collapsed(MailerDisplayTable[i])));
  }
  const int current = Progress.MailerRow;
  const std::string prompt =
      "Number" + (current < 0 ? std::string() : " [" + std::to_string(current + 1) + "]") + ": ";
  for (;;) {
    const std::string line = ReadAnswer(prompt);
    if (Trimmed(line).empty()) return;
    const size_t n = NumberIn(line, rows);
    if (n == 0) {
      Refuse("enter a number from 1 to " + std::to_string(rows));
      continue;
    }
    if (n - 1 == UnlistedMailerRow)
      TakeInto(Applicant.Mailer, AskText(Trimmed(UnlistedMailerTitle), Applicant.Mailer, EntryFieldWidth, false));
    else
      Applicant.Mailer = MailerStoredTable[n - 1];
    Progress.MailerRow = static_cast<int>(n - 1);
    KeepValue();
    return;
  }
}

void AskQuestionLines() {
  for (int page = 1; page <= 4; ++page) {
    const NetworkPage& p = NetworkPages[page - 1];
    SayLine("");
    SayParagraphs(std::vector<std::string>(p.Lines.begin(), p.Lines.end()));
    const bool yes = AskYesNoLine(p.Question, QuestionDefault(page));
    Applicant.Answers[page] = yes ? 1 : 0;
    Progress.Answered[page] = true;
    KeepValue();
    if (page == EmailPage && yes) {
      TakeInto(Applicant.SubDomain, AskText(SubDomainTitle, Applicant.SubDomain, EntryFieldWidth, false));
      KeepValue();
    }
  }
}

void ShowClosingLines(const std::string& fileName) {
  SayLine("");
  SayLine("The application is written to " + fileName + ".");
  SayParagraphs(std::vector<std::string>(ClosingWords.begin(), ClosingWords.end()));
}

// One line on standard error: what is left and how to go on.
void TellInputEnded(const JoinkitRun& run) {
  std::string line = "joinkit: the input ended before the application was complete.";
  if (!Draft.Path.empty() && std::filesystem::exists(Draft.Path)) {
    line = "joinkit: input ended; the draft is kept; go on with: joinkit --plain --resume";
    if (run.OutputPath != ApplicationFileName) line += " -o " + Shown(run.OutputShownAs.empty() ? run.OutputPath : run.OutputShownAs);
  }
  ComplainAtEnd(line + "\n");
}

}  // namespace

const ApplicationScreens LineScreens{
    .AskToResume = AskToResumeLine,
    .ShowAbout = ShowAboutLines,
    .EditPersonal = AskPersonalLines,
    .EditBbs = AskBbsLines,
    .ChooseMailer = AskMailerLine,
    .AskQuestions = AskQuestionLines,
    .ShowClosing = ShowClosingLines,
};

void RunLineMode(JoinkitRun& run, const LinePorts& ports) {
  OpenLines(ports);
  g_inputEnded = false;
  LineBackend backend;
  RunJoinkit(backend, run, LineScreens);
  if (g_inputEnded) TellInputEnded(run);
  // After Ctrl-C the shell's prompt starts a line of its own.
  if (run.Status == BreakStatus) SayAtEnd("\n");
  CloseLines();
}
