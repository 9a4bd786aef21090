// Text from outside the program (the environment, a file name) made safe to
// print on the terminal: nothing in it can be taken for a control sequence.
#pragma once

#include <string>
#include <string_view>

// Every control character (C0, DEL, and C1 where the terminal would take
// one: as UTF-8 in a UTF-8 locale, as a byte elsewhere) and every byte that
// is no UTF-8 in a UTF-8 locale becomes '?'; a tab and a line end stay.
std::string ShownSafely(std::string_view text, bool utf8);
