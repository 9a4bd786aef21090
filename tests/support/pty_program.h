// A program on a pty of its own, in a fresh directory that goes with it: how
// the pty tests and the benchmark run the built programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fresh_directory.h"
#include "pty_session.h"
#include "terminal_emulator.h"

// The joinkit this build made.
const char* JoinkitBinary();

class PtyProgram {
 public:
  // The terminal is there from here on, working in the fresh directory
  // (whatever options.WorkingDirectory says), which is also where the
  // program keeps its state unless options.Environment names XDG_STATE_HOME;
  // the program only from Start().
  explicit PtyProgram(PtyOptions options = {}, const std::string& prefix = "joinkit-pty");
  // A program still running is killed at once: a test that failed part way
  // leaves nothing behind.
  ~PtyProgram() { pty_.Finish(0); }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  bool Start(const std::vector<std::string>& argv = {JoinkitBinary()}) { return pty_.Start(argv); }
  PtySession& Pty() { return pty_; }
  const std::string& Directory() const { return dir_.Path(); }
  bool Running() { return pty_.Running(); }

  // Reads until the program has written its first screen and then kept
  // quiet for a while: the screen has settled.
  void Settle() { pty_.WaitForFirstFrame(kSettle); }
  // Types one key and returns the answer once the screen has settled.
  std::string Type(std::string_view key) { return pty_.Type(key, kSettle).Bytes; }
  // Types keys one by one, each once the screen has settled.
  void TypeAll(const std::vector<std::string_view>& keys) {
    for (std::string_view key : keys) Type(key);
  }
  // Sends the bytes in one write and reads the answer until the screen has
  // been quiet for a while.
  std::string SendAndSettle(std::string_view bytes);
  // The screen as everything sent so far draws it.
  TerminalEmulator Screen() const;

 private:
  FreshDirectory dir_;  // outlives the program in it
  PtySession pty_;
};
