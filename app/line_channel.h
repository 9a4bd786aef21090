// The line mode's way in and out: whole lines read from one descriptor,
// prompts and errors written whole to two others, and what Ctrl-C and a
// hangup do meanwhile. The terminal's modes are never touched.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// What the line mode talks through. The texts it reads and writes are in
// the locale's character set; the two conversions turn them into code page
// 437 and back, so that the record holds what the full screen would.
struct LinePorts {
  int In = 0;
  int Out = 1;
  int Err = 2;
  // The input is a terminal that echoes the line end; otherwise the mode
  // ends each prompt's line itself, so that a log of the output reads line
  // by line.
  bool Echoes = true;
  // One code page 437 byte a character, LineNoCp437 for one that has none.
  std::function<std::string(std::string_view)> ToCp437;
  // Code page 437 as the locale shows it, a stand-in where it has no form.
  std::function<std::string(std::string_view)> FromCp437;
};

// What ToCp437 gives for a character without a code page 437 form: a
// control code, which no field takes either.
inline constexpr char LineNoCp437 = '\x1A';

// Starts talking through the ports: SIGINT stops the run (as Ctrl-C does on
// the full screen) and SIGHUP ends its input, wherever they find it; a
// signal ignored from the start stays ignored.
void OpenLines(const LinePorts& ports);
// Puts the handlers back and forgets the ports.
void CloseLines();
const LinePorts& Lines();

// The next line without its line end (and without a CR before it); nothing
// when the input has ended or hung up. A line far longer than any field is
// kept only in part. SIGINT stops the program with the Ctrl-C status.
std::optional<std::string> ReadLine();
// Writes text whole to standard output or standard error; a SIGINT meanwhile
// stops the program, and output that cannot be written stops it with the
// device write fault.
void Say(std::string_view text);
void Complain(std::string_view text);
// The run's last words, outside its questions: what the output takes within
// a short bound, and nothing, Ctrl-C or a failure, stops on them.
void SayAtEnd(std::string_view text);
void ComplainAtEnd(std::string_view text);
// A Ctrl-C has come and not yet stopped the run: a wait outside ReadLine
// ends on it.
bool LineInterrupted();
// Waits without spinning until fd can take more bytes or Ctrl-C comes;
// false on Ctrl-C.
bool WaitLineWritable(int fd);
