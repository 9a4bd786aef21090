// The program's run from start to exit, as one call that tests can repeat.
#pragma once

#include <string>
#include <vector>

#include "application_file.h"

class ConsoleBackend;

// What one run is given and what it leaves for the caller.
struct JoinkitRun {
  std::string OutputPath = ApplicationFileName;  // where the application goes
  // The name as the closing page shows it, in code page 437; empty: the path.
  std::string OutputShownAs;
  int Status = 0;                                // the exit status
  std::string Report;                            // the run-time error line, if any
  // The application's lines when it was complete but could not be written
  // at the end, so that the sysop can still keep it; empty otherwise.
  std::vector<std::string> UnsavedLines;
};

// The closing page, naming the file that was written.
void ShowClosingPage(const std::string& fileName = ApplicationFileName);
// Resets every global record and runs the screens in order on the backend.
void RunJoinkit(ConsoleBackend& backend, JoinkitRun& run);
// A run that writes TAVIX.APP here; returns the exit status, and `report`
// receives the run-time error line, if any.
int RunJoinkit(ConsoleBackend& backend, std::string& report);
