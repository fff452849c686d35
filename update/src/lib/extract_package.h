// Unpacks an update package into a folder.
#pragma once
#include <cstddef>

#include "sys/file_io.h"
#include "sys/result.h"

// Reads the whole ZIP archive, checks its names, empties `folder` and writes every file of the
// package's top folder below it (its "tools" and "data" folders left out). Returns the number
// of files written, or the first failure's text; files written before a failure stay.
Result<std::size_t> extract_package(const fs::path& archive, const fs::path& folder);
