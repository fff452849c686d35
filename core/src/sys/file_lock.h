// One lock per file, process-wide. Whole-file writers and read-modify-write updates of the same
// file take it, so two request threads never interleave through the same temporary file and an
// update is never lost to a concurrent one. The lock is recursive: a caller holding it over a
// read-modify-write can call writers that take it again.
#pragma once
#include <mutex>

#include "file_io.h"

[[nodiscard]] std::unique_lock<std::recursive_mutex> lock_file(const fs::path& path);
