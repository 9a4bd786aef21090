#include "terminal_caps_for.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

TerminalCaps CapsFor(const char* term) {
  const int fd = open("/dev/null", O_WRONLY);
  auto caps = LoadTerminalCaps(term, fd);
  close(fd);
  if (!caps) throw std::runtime_error(std::string("no terminfo entry for ") + term);
  return *caps;
}
