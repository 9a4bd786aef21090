// Joinkit: fills in an application to join the Tavix network.
#include <getopt.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/run_error.h"
#include "draft.h"
#include "line_mode.h"
#include "program.h"
#include "shown_text.h"
#include "terminal/cp437.h"
#include "terminal/input/input_charset.h"
#include "terminal/signals.h"
#include "terminal/terminal.h"
#include "terminal/identity/terminal_identity.h"
#include "terminal/identity/terminal_report.h"
#include "app/version.h"

namespace {

constexpr ErrorPlace kNotTerminalOutput{0x0001, 0x0004};

// The exit status of a command line that cannot be run, as GNU tools use it.
constexpr int kUsageStatus = 2;

constexpr const char* kUsage =
    "Usage: joinkit [OPTION]...\n"
    "Fill in an application to join the Tavix network, on a full screen in a\n"
    "terminal of at least 40x12, and write it to TAVIX.APP in the current directory.\n"
    "\n"
    "  -o, --output=FILE  write the application to FILE instead of TAVIX.APP\n"
    "  -e, --edit=FILE    start from the application in FILE, written by joinkit,\n"
    "                     and write it back there (or to --output)\n"
    "      --resume       go on with an interrupted application without asking\n"
    "      --no-resume    start afresh without asking about an interrupted one\n"
    "      --plain        ask line by line in plain text instead of on a full\n"
    "                     screen, for screen readers and scripts; also chosen\n"
    "                     when ACCESSIBLE is set, TERM is unset or dumb, or\n"
    "                     standard input is not a terminal\n"
    "      --mouse        take clicks and the wheel, where the terminal reports\n"
    "                     them; Shift with the mouse still selects text in most\n"
    "                     terminals\n"
    "      --terminal-report\n"
    "                     ask the terminal which one it is, print what joinkit\n"
    "                     makes of its answers and exit\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "Up and Down move, Enter edits a field or goes on, Esc leaves a screen,\n"
    "Ctrl-C stops the program, Ctrl-Z suspends it. Line by line, an empty\n"
    "answer keeps the value in brackets, '<' goes back to the field before and\n"
    "'.' empties a field; for example: joinkit --plain < answers.txt\n"
    "What was typed is kept in a\n"
    "draft in $XDG_STATE_HOME/joinkit (~/.local/state/joinkit) until the file is\n"
    "written, and offered at the next start.\n"
    "\n"
    "Exit status: 0 when the application was written, 1 when --terminal-report\n"
    "finds no terminal, 2 for a bad command line or a file --edit refuses, 32\n"
    "when another joinkit is filling in the same file, 161 when the input ends\n"
    "before the application is complete (the draft is kept), 255 after Ctrl-C,\n"
    "128 + the signal's number after a signal, otherwise the run-time error\n"
    "number (see joinkit(1)).\n";

// After the version and the copyright, as GNU programs print them.
constexpr const char* kLicence =
    "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

struct CommandLine {
  std::string OutputPath = ApplicationFileName;
  bool OutputGiven = false;
  std::string EditPath;  // --edit; empty without it
  ResumeChoice Resume = ResumeChoice::Ask;
  bool Plain = false;
  bool Mouse = false;
  bool Help = false;
  bool Version = false;
  bool TerminalReport = false;
  std::string Error;  // why the command line cannot be run
};

// What getopt_long found wrong with the option `given`, worded as GNU tools
// word it.
std::string OptionError(int c, const std::string& given) {
  const bool isLong = given.rfind("--", 0) == 0;
  if (c == ':')
    return isLong ? "option '" + given + "' requires an argument"
                  : std::string("option requires an argument -- '") + static_cast<char>(optopt) + "'";
  if (isLong && optopt != 0) return "option '" + given.substr(0, given.find('=')) + "' doesn't allow an argument";
  if (isLong) return "unrecognized option '" + given + "'";
  return std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
}

// Takes one option; false when the parse ends here (help, version, an error).
bool TakeOption(CommandLine& line, int c, const std::string& given) {
  switch (c) {
    case 'h':
      line.Help = true;
      return false;
    case 'V':
      line.Version = true;
      return false;
    case 'T':
      line.TerminalReport = true;
      break;
    case 'p':
      line.Plain = true;
      break;
    case 'm':
      line.Mouse = true;
      break;
    case 'o':
      line.OutputGiven = true;
      line.OutputPath = optarg;
      if (line.OutputPath.empty()) line.Error = "the output file name is empty";
      break;
    case 'e':
      line.EditPath = optarg;
      if (line.EditPath.empty()) line.Error = "the file name to edit is empty";
      break;
    case 'r':
    case 'n': {
      const ResumeChoice choice = c == 'r' ? ResumeChoice::Always : ResumeChoice::Never;
      if (line.Resume != ResumeChoice::Ask && line.Resume != choice)
        line.Error = "options '--resume' and '--no-resume' exclude each other";
      line.Resume = choice;
      break;
    }
    default:
      line.Error = OptionError(c, given);
      break;
  }
  return line.Error.empty();
}

CommandLine ParseCommandLine(int argc, char** argv) {
  static const option kOptions[] = {
      {"output", required_argument, nullptr, 'o'},
      {"edit", required_argument, nullptr, 'e'},
      {"resume", no_argument, nullptr, 'r'},
      {"no-resume", no_argument, nullptr, 'n'},
      {"plain", no_argument, nullptr, 'p'},
      {"mouse", no_argument, nullptr, 'm'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"terminal-report", no_argument, nullptr, 'T'},
      {nullptr, 0, nullptr, 0},
  };
  CommandLine line;
  opterr = 0;  // the messages name the program the same way wherever it lies
  int c = 0;
  while ((c = getopt_long(argc, argv, ":he:o:V", kOptions, nullptr)) != -1)
    if (!TakeOption(line, c, argv[optind - 1])) return line;
  if (optind < argc) line.Error = std::string("extra operand '") + argv[optind] + "'";
  // An application opened again goes back where it came from.
  if (!line.EditPath.empty() && !line.OutputGiven) line.OutputPath = line.EditPath;
  return line;
}

// --help and --version fail as other tools do when their text cannot go out.
int Finish() {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "joinkit: write error: %s\n", std::strerror(errno));
  return 1;
}

// The output file's name for the closing page: given in the locale's
// character set, shown in code page 437, '?' where it has no character there.
std::string ShownName(const std::string& path) { return InputCharsetForLocale().ToCp437(path, '?'); }

// Text from the environment or the file system, for a line on the terminal.
std::string Shown(const std::string& text) { return ShownSafely(text, EnvironmentHere().Utf8); }

// A draft note goes out however the run ends: after the run, or after the
// terminal is put back when a signal ends it.
void TellAtAnyEnding(const std::string& note) { TerminalSignals::SetEndingNote(Shown("joinkit: " + note + "\n")); }

int Stop(int status, const std::string& report) {
  if (!report.empty()) std::printf("%s\n", report.c_str());
  std::fflush(stdout);
  return status;
}

// The application as text for the terminal, in its character set, for a
// sysop whose file could not be written: nothing typed is lost. It goes as
// long as the terminal takes it, however slowly, and is given up only when
// the terminal takes nothing.
void PrintUnsaved(const std::vector<std::string>& lines) {
  // The same choice as the frames: glyphs in a UTF-8 locale, else 7-bit.
  const bool utf8 = EnvironmentHere().Utf8;
  std::string text;
  for (const auto& line : lines) text += Cp437Text(line, utf8) + "\n";
  WriteWithin(STDOUT_FILENO, text, kAfterLinesWaitMs, true);
}

// The line mode instead of the full screen: asked for, or the full screen
// could not be shown or read (no terminal type, a dumb one, input that is no
// terminal).
bool WantsLines(const CommandLine& line) {
  const char* accessible = std::getenv("ACCESSIBLE");
  const char* term = std::getenv("TERM");
  if (line.Plain || (accessible != nullptr && *accessible != '\0')) return true;
  if (term == nullptr || *term == '\0' || std::string_view(term) == "dumb") return true;
  return !isatty(STDIN_FILENO);
}

// Code page 437 in the locale's character set: glyphs in UTF-8; in a
// single-byte set its own characters where it has them; 7-bit stand-ins for
// the rest, and for every control code, so that nothing steers the terminal.
std::function<std::string(std::string_view)> ShownInLocale(const InputCharset& charset) {
  if (EnvironmentHere().Utf8) return [](std::string_view codes) { return Cp437Text(codes, true); };
  std::array<char, 256> shown{};
  for (int code = 0; code < 256; ++code) shown[code] = Cp437Ascii(static_cast<uint8_t>(code));
  for (int byte = 0x80; byte <= 0xFF && !charset.IsUtf8(); ++byte)
    if (const auto code = charset.Cp437(static_cast<uint8_t>(byte))) shown[*code] = static_cast<char>(byte);
  return [shown](std::string_view codes) {
    std::string text;
    for (const char c : codes) text += shown[static_cast<uint8_t>(c)];
    return text;
  };
}

void RunLines(JoinkitRun& run) {
  const InputCharset charset = InputCharsetForLocale();
  LinePorts ports;
  ports.Echoes = isatty(STDIN_FILENO);
  ports.ToCp437 = [charset](std::string_view text) { return charset.ToCp437(text, LineNoCp437); };
  ports.FromCp437 = ShownInLocale(charset);
  // The ending signals' handlers, which have no terminal to put back here,
  // still tell the draft's note before the signal ends the run.
  TerminalSignals::Install();
  RunLineMode(run, ports);
  TerminalSignals::Uninstall();
  if (!run.Report.empty()) WriteWithin(STDOUT_FILENO, run.Report + "\n", kAfterLinesWaitMs);
}

// The full screen needs a terminal on both sides; 0 when it has them.
int RefusedWithoutTerminal() {
  if (!isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "joinkit: standard output is not a terminal; run it in a terminal.\n");
    return Stop(IoError::DeviceWriteFault, RunTimeErrorLine(IoError::DeviceWriteFault, kNotTerminalOutput));
  }
  return 0;
}

void RunFullScreen(JoinkitRun& run, bool mouse) {
  try {
    TerminalConsole terminal({.Mouse = mouse});
    RunJoinkit(terminal, run);
    terminal.Restore();
  } catch (const ProgramStop& stop) {
    run.Status = stop.Status;
    run.Report = stop.Report;
  }
  // The terminal may take nothing (its reader stopped): these lines never
  // keep the program from ending.
  std::string after = run.Status == BreakStatus ? "^C\n" : "";
  if (!run.Report.empty()) after += run.Report + "\n";
  WriteWithin(STDOUT_FILENO, after, kAfterLinesWaitMs);
}

// The options that answer at once, without a run: their exit status.
std::optional<int> AnswerAtOnce(const CommandLine& line) {
  if (!line.Error.empty()) {
    std::fprintf(stderr, "joinkit: %s\nTry 'joinkit --help' for more information.\n", line.Error.c_str());
    return kUsageStatus;
  }
  if (line.Help) {
    std::fputs(kUsage, stdout);
    std::printf("\nReport bugs to: <%s>\nJoinkit home page: <%s>\n", JoinkitBugReports, JoinkitHomepage);
    return Finish();
  }
  if (line.Version) {
    std::printf("joinkit %s\n%s.\n%s", JoinkitVersion, JoinkitCopyright, kLicence);
    return Finish();
  }
  if (!line.TerminalReport) return std::nullopt;
  const int status = RunTerminalReport(stdout);
  return status == 0 ? Finish() : status;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (const auto status = AnswerAtOnce(line)) return *status;

  JoinkitRun run;
  // A file that is no application is refused before anything else happens.
  if (!line.EditPath.empty()) {
    const auto read = LoadApplicationFile(line.EditPath);
    if (!read.Ok()) {
      std::fprintf(stderr, "joinkit: %s\n", read.Fault().Text(line.EditPath).c_str());
      return kUsageStatus;
    }
    run.Edited = read.Value();
  }

  // A file-size limit must surface as a write error, not kill the run.
  std::signal(SIGXFSZ, SIG_IGN);
  const bool lines = WantsLines(line);
  if (const int refused = lines ? 0 : RefusedWithoutTerminal()) return refused;
  run.OutputPath = line.OutputPath;
  run.OutputShownAs = ShownName(line.OutputPath);
  run.KeepsDraft = true;
  run.DraftFolder = DraftFolder();
  run.Resume = line.Resume;
  run.DraftNoted = TellAtAnyEnding;
  // Before the terminal is touched: a second run on the same application
  // leaves it, and the first one's screen, alone.
  if (!ClaimApplication(run)) {
    std::fprintf(stderr, "joinkit: %s\n", Shown(run.Refusal).c_str());
    return run.Status;
  }
  if (lines)
    RunLines(run);
  else
    RunFullScreen(run, line.Mouse);
  if (!run.UnsavedLines.empty()) PrintUnsaved(run.UnsavedLines);
  if (!run.DraftNote.empty()) WriteWithin(STDERR_FILENO, Shown("joinkit: " + run.DraftNote + "\n"), kAfterLinesWaitMs);
  return run.Status;
}
