// Directories of a test's own under the temporary directory, gone with
// everything in them when the test is done with them.
#pragma once

#include <string>

// A new empty directory whose name starts with `prefix`; throws when none
// can be made.
class FreshDirectory {
 public:
  explicit FreshDirectory(const std::string& prefix = "joinkit");
  ~FreshDirectory();
  FreshDirectory(const FreshDirectory&) = delete;
  FreshDirectory& operator=(const FreshDirectory&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A fresh directory made current for its lifetime (the previous one comes
// back with the destructor).
class ScratchDirectory : public FreshDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();

 private:
  std::string previous_;
};
