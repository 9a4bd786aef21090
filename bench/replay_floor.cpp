// The floor of a session's cost: a program that does nothing but hand the
// terminal the bytes joinkit wrote, step by step. It takes the file the
// benchmark wrote (each step as its length in decimal, a newline, then its
// bytes), puts the terminal in raw mode, writes the first step, and then
// for every key reads once and writes the next step once. Whatever joinkit
// spends beyond this on a session is its own work: decoding, laying out,
// choosing bytes, keeping the draft.
//
//   joinkit_replay_floor STEPS-FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool WriteAll(const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(1, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return 2;
  const size_t size = static_cast<size_t>(st.st_size);
  char* const data = static_cast<char*>(std::malloc(size + 1));
  if (!data || read(fd, data, size) != static_cast<ssize_t>(size)) return 2;
  close(fd);
  data[size] = '\0';  // the last length's digits end here

  termios saved {}, raw {};
  if (tcgetattr(0, &saved) != 0) return 2;
  raw = saved;
  cfmakeraw(&raw);
  tcsetattr(0, TCSANOW, &raw);

  const char* p = data;
  const char* const end = data + size;
  bool first = true;
  while (p < end) {
    char* after = nullptr;
    const size_t n = std::strtoul(p, &after, 10);
    if (after == p || after >= end || *after != '\n' || n > static_cast<size_t>(end - after - 1)) break;
    p = after + 1;
    char key[64];
    if (!first && read(0, key, sizeof key) <= 0) break;
    first = false;
    if (n > 0 && !WriteAll(p, n)) break;
    p += n;
  }
  tcsetattr(0, TCSANOW, &saved);
  return 0;
}
