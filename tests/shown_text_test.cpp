// Text from outside made safe to print: control characters and what the
// terminal could take for one become '?', everything else stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "app/shown_text.h"

namespace {

TEST(ShownText, ControlsAndBrokenUtf8BecomeQuestionMarks) {
  const struct {
    const char* Name;
    std::string Text;
    bool Utf8;
    std::string Shown;
  } cases[] = {
      {"plain text", "/home/sysop/.local/state", true, "/home/sysop/.local/state"},
      {"a tab and a line end stay", "a\tb\n", true, "a\tb\n"},
      {"ESC and BEL", "x\x1b]0;t\x07y", true, "x?]0;t?y"},
      {"DEL", "a\x7f" "b", true, "a?b"},
      {"UTF-8 letters stay", "/home/Jos\xc3\xa9/\xd0\x94", true, "/home/Jos\xc3\xa9/\xd0\x94"},
      {"C1 CSI as UTF-8", "a\xc2\x9b" "2J", true, "a?2J"},
      {"a lone C1 byte in UTF-8", "a\x9b" "2J", true, "a?2J"},
      {"an overlong ESC", "a\xc0\x9b", true, "a??"},
      {"a cut sequence at the end", "a\xe2\x94", true, "a??"},
      {"a surrogate", "\xed\xa0\x80", true, "???"},
      {"a C1 byte in a single-byte set", "a\x9b" "2J", false, "a?2J"},
      {"Latin-1 letters stay", "Jos\xe9", false, "Jos\xe9"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownSafely(c.Text, c.Utf8), c.Shown) << c.Name;
}

}  // namespace
