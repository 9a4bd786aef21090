// Writes TAVIX.APP, the application the sysop sends to a coordinator.
#pragma once

#include <string>

constexpr const char* ApplicationFileName = "TAVIX.APP";

// The 36 lines of the file, each with its CR LF.
std::string ApplicationFileText();
// Clears the screen and writes the file in the current directory; a failure
// stops the program with its I/O error number.
void WriteApplicationFile();
