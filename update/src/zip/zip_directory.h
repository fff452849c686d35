// The central directory of a ZIP archive held in memory: where each entry's data is, how it is
// stored and what its name is. No ZIP64, no multi-disk archives.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sys/result.h"

struct ZipEntry {
  std::string name;  // UTF-8 (from UTF-8 or code page 437), backslashes turned into "/"
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint64_t local_header = 0;  // position in the archive, prepended bytes included
  std::uint32_t crc = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;  // bit 0: encrypted, bit 11: name in UTF-8
};

// Every entry of the directory, in directory order, or the reason the archive cannot be read:
// "File is not a zip file", "zip64 no soportado", "Bad magic number for central directory".
// Data put in front of the archive (a self-extracting stub) is allowed for.
Result<std::vector<ZipEntry>> read_zip_directory(std::string_view archive);

// Little-endian numbers inside the archive; the caller has checked the bounds.
std::uint16_t read_u16(std::string_view bytes, std::size_t at);
std::uint32_t read_u32(std::string_view bytes, std::size_t at);
