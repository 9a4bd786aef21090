/*
 * Loads a named terminal's capabilities with /dev/null as the output, so no real terminal is
 * needed.
 */
#include "terminal_caps_for.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

TerminalCaps CapsFor(const char* term) {
  const int fd = open("/dev/null", O_WRONLY);
  auto caps = LoadTerminalCaps(term, fd);
  close(fd);
  if (!caps) ADD_FAILURE() << "no terminfo entry for " << term;
  return caps.value_or(TerminalCaps{});
}
