// The one way the program stops early: an exception that carries the exit
// status and the report line, caught where the program runs.
#pragma once

#include <cstdint>
#include <string>

// A stable identifier of the failing call site, shown as XXXX:YYYY.
struct ErrorPlace {
  uint16_t Segment = 0;
  uint16_t Offset = 0;
};

struct ProgramStop {
  int Status = 0;
  std::string Report;  // the line for standard output; empty for Ctrl-Break
};

// DOS-style I/O error numbers used as exit statuses.
namespace IoError {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int DiskReadError = 100;
constexpr int DiskWriteError = 101;
constexpr int WriteProtected = 150;
constexpr int NotReady = 152;  // a device or FIFO with nobody at the other end
constexpr int DeviceWriteFault = 160;
constexpr int DeviceReadFault = 161;
}  // namespace IoError

constexpr int BreakStatus = 255;

// "Runtime error 005 at 0002:0010."
std::string RunTimeErrorLine(int code, ErrorPlace place);
// Maps an errno value from a file operation to its I/O error number.
int IoErrorFromErrno(int err);
[[noreturn]] void RunTimeError(int code, ErrorPlace place);
