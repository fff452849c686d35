// The two folders every part of the program works from: the data folder and the folder of the
// running executable.
#pragma once
#include <optional>
#include <string>

#include "file_io.h"

// Sets DATA_DIR, the data folder. Only the first call counts; later calls are ignored. Called
// once at start-up before any other thread runs.
void set_data_dir(const fs::path& folder);

// The data folder: DATA_DIR when set, else EXE_DIR joined with "data". Read freshly by every
// caller.
fs::path data_dir();

// EXE_DIR: the folder of the running executable, computed once on first use (from any thread);
// "." when the executable's path cannot be read or has no parent.
const fs::path& exe_dir();

// The full path of the running executable, empty when it cannot be read.
fs::path exe_path();

// An environment variable as UTF-8 text; nothing when it is not set.
std::optional<std::string> get_env(const std::string& name);
