#include "screen_helpers.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "toolkit/settings.h"

std::string RowText(int row) { return RowText(row, 1, ScreenColumns); }

std::string RowText(int row, int from, int to) {
  std::string text;
  for (int c = from; c <= to; ++c) text += static_cast<char>(CellAt(c, row).Ch);
  return text;
}

uint8_t CharAt(int column, int row) { return CellAt(column, row).Ch; }
uint8_t AttrAt(int column, int row) { return CellAt(column, row).Attr; }

void StartHeadless(HeadlessConsole& backend) {
  ConsoleStart(backend);
  ResetToolkitSettings();
}

std::vector<std::string> UntouchedRunKeys() {
  return {"Enter", "Esc", "Esc", "Esc", "n", "n", "n", "n", "Enter"};
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScratchDirectory::ScratchDirectory() {
  std::string templ = (std::filesystem::temp_directory_path() / "joinkit-XXXXXX").string();
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}
