// SPDX-License-Identifier: MIT
// What a paste of any size costs: joinkit in a pty, a paste of 1 MB and of
// 8 MB into the first field of the Personal form, and the program's peak
// resident size (VmHWM) and CPU beside a run that only waits as long. The
// goal: memory bounded by the screen, not by the input (within 1 MB of the
// idle run), and CPU that grows no faster than the bytes.
//
//   joinkit_paste_bench [--doc FILE] [PROGRAM]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "doc_section.h"
#include "support/pty_program.h"

namespace {

using std::chrono::milliseconds;

constexpr size_t kMiB = 1024 * 1024;
constexpr size_t kChunk = 4096;

double PeakKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6);
  return 0;
}

struct Run {
  double PeakKiB = 0;
  double CpuSeconds = 0;
  double WallSeconds = 0;
};

// The paste (none for the idle run) into the field editor, in pieces as a
// terminal hands them over, the output read meanwhile; then until quiet.
Run Measure(const char* binary, size_t bytes) {
  PtyProgram program({}, "joinkit-paste-bench");
  Run run;
  if (!program.Start({binary})) return run;
  program.Settle();
  program.TypeAll({"\r", "\r"});
  PtySession& pty = program.Pty();
  const double cpu = pty.CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  if (bytes > 0) {
    pty.Send("\x1b[200~");
    const std::string chunk(kChunk, 'a');
    for (size_t sent = 0; sent < bytes; sent += kChunk) {
      pty.Send(std::string_view(chunk).substr(0, std::min(kChunk, bytes - sent)));
      pty.Collect(0);
    }
    pty.Send("\x1b[201~");
  }
  pty.Await({.FirstByteCapMs = 200, .QuietMs = 300, .TotalCapMs = 60000}, std::chrono::steady_clock::now());
  run.WallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.CpuSeconds = pty.CpuSeconds() - cpu;
  run.PeakKiB = PeakKiB(pty.Pid());
  pty.Send("\x03");
  pty.Finish(3000);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const char* binary = JoinkitBinary();
  const char* doc = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--doc" && i + 1 < argc) doc = argv[++i];
    else binary = argv[i];
  }
  const Run idle = Measure(binary, 0);
  std::string out;
  Put(out, "| run            | peak resident (KiB) | above idle (KiB) | CPU (s) | wall (s) |\n");
  Put(out, "|----------------|--------------------:|-----------------:|--------:|---------:|\n");
  Put(out, "| idle           | %19.0f | %16s | %7.3f | %8.2f |\n", idle.PeakKiB, "-", idle.CpuSeconds,
      idle.WallSeconds);
  bool met = true;
  double cpuPerMiB[2] = {0, 0};
  const size_t sizes[] = {1, 8};
  for (int i = 0; i < 2; ++i) {
    const Run paste = Measure(binary, sizes[i] * kMiB);
    const double above = paste.PeakKiB - idle.PeakKiB;
    cpuPerMiB[i] = paste.CpuSeconds / static_cast<double>(sizes[i]);
    Put(out, "| paste of %zu MiB | %19.0f | %16.0f | %7.3f | %8.2f |\n", sizes[i], paste.PeakKiB, above,
        paste.CpuSeconds, paste.WallSeconds);
    met = met && above <= 1024;
  }
  Put(out, "\nCPU per MiB: %.3f s at 1 MiB, %.3f s at 8 MiB\n", cpuPerMiB[0], cpuPerMiB[1]);
  Put(out, "goal: peak within 1 MiB of idle for any paste: %s\n", met ? "met" : "missed");
  std::printf("Pastes into a field (%s)\n\n%s", binary, out.c_str());
  if (doc && !WriteDocSection(doc, "paste figures", out)) std::fprintf(stderr, "could not write the figures into %s\n", doc);
  return 0;
}
