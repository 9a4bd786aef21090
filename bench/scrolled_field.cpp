// A field of 255 characters seen through a view of 50 cells, on the real
// terminal backend: what the benchmark pastes into and types at once the
// view scrolls. Enter ends it.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/run_error.h"
#include "terminal/terminal.h"
#include "toolkit/field_editor.h"
#include "toolkit/settings.h"

int main() {
  try {
    TerminalConsole terminal;
    ConsoleStart(terminal);
    ResetToolkitSettings();
    ConsoleSetForeground(7);
    ConsoleSetBackground(1);
    ConsoleClear();
    ConsoleGoto(3, 5);
    ConsoleWrite("Internet Address     :");
    EditorSettings.EditForeground = 15;
    EditorSettings.EditBackground = 1;
    EditorSettings.ExitForeground = 3;
    EditorSettings.ExitBackground = 0;
    EditorSettings.ViewWidth = 50;
    std::string text;
    EditField(27, 5, text, 255);
    ConsoleStop();
    terminal.Restore();
  } catch (const ProgramStop& stop) {
    if (!stop.Report.empty()) std::printf("%s\n", stop.Report.c_str());
    return stop.Status;
  }
  return 0;
}
