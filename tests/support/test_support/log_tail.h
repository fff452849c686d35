// What the program logged during part of a test: remember where the log ends, then read what
// was added after that point.
#pragma once
#include <string>

#include "sys/file_io.h"
#include "sys/folders.h"

class LogTail {
 public:
  LogTail() : start_(file_size_of(path()).value_or(0)) {}
  std::string text() const {
    const std::string all = read_file(path()).value_or("");
    return all.size() >= start_ ? all.substr(start_) : all;  // rotated meanwhile: all of it
  }

 private:
  static fs::path path() { return data_dir() / "vantrisupport.log"; }
  std::uint64_t start_;
};
