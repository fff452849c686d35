// The data folder of a test executable. The program sets its data folder once per process, so
// every test file of one executable shares this one; a test removes the files it works on before
// it starts (remove_data_files), so tests pass in any order.
#pragma once
#include <initializer_list>

#include "sys/file_io.h"
#include "sys/folders.h"
#include "test_support/temp_folder.h"

inline const fs::path& test_data_dir() {
  static TempFolder folder;
  static const fs::path dir = [] {
    set_data_dir(folder.path() / "data");
    create_folders(data_dir());
    return data_dir();
  }();
  return dir;
}

inline fs::path data_file(const char* name) { return test_data_dir() / name; }

inline void remove_data_files(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::error_code ec;
    fs::remove(data_file(name), ec);
  }
}
