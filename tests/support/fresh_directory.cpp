/*
 * Creates uniquely named temporary directories and deletes them on destruction; the scratch kind
 * also enters its directory, and leaves it before the base destructor removes it.
 */
#include "fresh_directory.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

FreshDirectory::FreshDirectory(const std::string& prefix) {
  // mkdtemp replaces the six X characters in place, so it needs a writable string.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

FreshDirectory::~FreshDirectory() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

ScratchDirectory::ScratchDirectory() : previous_(fs::current_path().string()) { fs::current_path(Path()); }

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}
