// Unpacks an update package into a folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sha/sha256.h"
#include "sys/file_io.h"
#include "sys/result.h"

// Most bytes a package may unpack to, all files together: a small archive that claims far more
// (a "zip bomb") is refused before anything is written.
inline constexpr std::uint64_t PACKAGE_UNPACKED_LIMIT = 512u << 20;

// Reads the whole ZIP archive, checks its names, empties `folder` and writes every file of the
// package's top folder below it (its "tools" and "data" folders left out). Returns the number
// of files written, or the first failure's text; files written before a failure stay.
Result<std::size_t> extract_package(const fs::path& archive, const fs::path& folder);

struct ExtractedFile {
  std::vector<std::string> parts;  // the path below the top folder
  Sha256Digest sha256;             // of the bytes written
};

// The same for an archive already in memory, so the bytes unpacked are the bytes the caller
// checked. A folder that holds a link (symbolic link, junction) is refused and left as it is;
// no file is written through one. Gives every file written, in order, with its SHA-256.
Result<std::vector<ExtractedFile>> extract_package_bytes(std::string_view archive, const fs::path& folder);
