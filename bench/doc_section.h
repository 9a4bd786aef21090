// The parts of a document that a benchmark writes itself: between a begin
// and an end marker named after the part, so the figures there are the last
// run's and the prose around them is left alone.
#pragma once

#include <string>

// Puts text between the markers of that name in the file at path (adding
// both at the end where they are missing); false when the file cannot be
// read or written.
bool WriteDocSection(const std::string& path, const std::string& name, const std::string& text);

// printf onto the end of a report's text (a line of up to 4 KiB).
[[gnu::format(printf, 2, 3)]] void Put(std::string& out, const char* format, ...);
