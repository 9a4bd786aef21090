#include "doc_section.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

bool WriteDocSection(const std::string& path, const std::string& name, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream whole;
  whole << in.rdbuf();
  std::string doc = whole.str();
  const std::string begin = "<!-- " + name + ": written by make bench, do not edit -->\n";
  const std::string end = "<!-- end of " + name + " -->\n";
  const size_t from = doc.find(begin);
  const size_t to = from == std::string::npos ? std::string::npos : doc.find(end, from);
  if (to == std::string::npos) doc += "\n" + begin + text + end;
  else doc.replace(from + begin.size(), to - from - begin.size(), text);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << doc;
  return static_cast<bool>(out);
}

[[gnu::format(printf, 2, 3)]] void Put(std::string& out, const char* format, ...) {
  char buf[4096];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  if (n > 0) out.append(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
}

