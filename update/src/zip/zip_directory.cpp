/*
 * Finds the end record at the back of the archive, takes the directory's size and offset from it,
 * then walks the directory record by record into a vector of entries. The first bad record fails
 * the whole read, so a caller gets the full list or an error. The number readers check no bounds,
 * so each read here follows a length check.
 */
#include "zip/zip_directory.h"

#include <optional>

#include "sys/text.h"
#include "zip/cp437.h"

namespace {

constexpr std::uint32_t END_SIGNATURE = 0x06054b50;
constexpr std::uint32_t ENTRY_SIGNATURE = 0x02014b50;
constexpr std::size_t END_SIZE = 22;
constexpr std::size_t ENTRY_FIXED_SIZE = 46;
constexpr std::size_t LONGEST_COMMENT = 0xFFFF;
constexpr std::uint32_t ZIP64_MARK = 0xFFFFFFFF;

const char* NOT_A_ZIP = "File is not a zip file";
const char* ZIP64 = "zip64 no soportado";

// The end record's position: searched backwards from the last place it fits, over at most a
// whole archive comment.
std::optional<std::size_t> find_end_record(std::string_view archive) {
  if (archive.size() < END_SIZE) return std::nullopt;
  const std::size_t last = archive.size() - END_SIZE;
  const std::size_t lowest = last > LONGEST_COMMENT ? last - LONGEST_COMMENT : 0;
  // Testing before decrementing lets position 0 be tried without the unsigned index wrapping: a
  // 22-byte archive starts at 1 and tests 0.
  for (std::size_t at = last + 1; at-- > lowest;) {
    if (read_u32(archive, at) == END_SIGNATURE) return at;
  }
  return std::nullopt;
}

std::string entry_name(std::string_view raw, std::uint16_t flags) {
  // Without a zero byte, find gives npos and substr keeps the whole name.
  const std::string_view until_zero = raw.substr(0, raw.find('\0'));
  std::string name = (flags & 0x0800) ? utf8_replace_invalid(until_zero) : cp437_to_utf8(until_zero);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  return name;
}

}  // namespace

std::uint16_t read_u16(std::string_view b, std::size_t at) {
  // Going through uint8_t stops bytes above 0x7F from being sign-extended; 0x50 0x4B gives 0x4B50.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                    static_cast<std::uint8_t>(b[at + 1]) << 8);
}

std::uint32_t read_u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(read_u16(b, at)) | static_cast<std::uint32_t>(read_u16(b, at + 2)) << 16;
}

Result<std::vector<ZipEntry>> read_zip_directory(std::string_view archive) {
  using R = Result<std::vector<ZipEntry>>;
  const std::optional<std::size_t> end = find_end_record(archive);
  if (!end) return R::fail(NOT_A_ZIP);
  const std::uint16_t total = read_u16(archive, *end + 10);
  const std::uint32_t directory_size = read_u32(archive, *end + 12);
  const std::uint32_t directory_offset = read_u32(archive, *end + 16);
  if (total == 0xFFFF || directory_offset == ZIP64_MARK) return R::fail(ZIP64);

  // Bytes in front of the archive shift every recorded offset by the same amount.
  const std::int64_t prepended = static_cast<std::int64_t>(*end) -
                                 (static_cast<std::int64_t>(directory_size) + directory_offset);
  // Past this check directory_size is at most *end, so the subtraction below cannot wrap. With the
  // end record at 1100, size 100 and offset 900, prepended is 100 and the directory starts at
  // 1000.
  if (prepended < 0) return R::fail(NOT_A_ZIP);

  std::vector<ZipEntry> entries;
  std::size_t at = *end - directory_size;
  for (unsigned i = 0; i < total; ++i) {
    // The length test must come first, as it keeps read_u32 inside the archive.
    if (archive.size() - at < 4 || read_u32(archive, at) != ENTRY_SIGNATURE) {
      return R::fail("Bad magic number for central directory");
    }
    if (archive.size() - at < ENTRY_FIXED_SIZE) return R::fail(NOT_A_ZIP);
    const std::uint16_t name_size = read_u16(archive, at + 28);
    if (archive.size() - at - ENTRY_FIXED_SIZE < name_size) return R::fail(NOT_A_ZIP);

    ZipEntry e;
    e.flags = read_u16(archive, at + 8);
    e.method = read_u16(archive, at + 10);
    e.crc = read_u32(archive, at + 16);
    e.compressed_size = read_u32(archive, at + 20);
    e.uncompressed_size = read_u32(archive, at + 24);
    const std::uint32_t local_offset = read_u32(archive, at + 42);
    if (e.compressed_size == ZIP64_MARK || e.uncompressed_size == ZIP64_MARK || local_offset == ZIP64_MARK) {
      return R::fail(ZIP64);
    }
    // Added in 64 bits, so a large offset plus the prefix does not wrap.
    e.local_header = static_cast<std::uint64_t>(local_offset) + static_cast<std::uint64_t>(prepended);
    e.name = entry_name(archive.substr(at + ENTRY_FIXED_SIZE, name_size), e.flags);
    entries.push_back(std::move(e));

    const std::size_t extra_size = read_u16(archive, at + 30), comment_size = read_u16(archive, at + 32);
    // The clamp below keeps archive.size() - at from wrapping to a huge value that would pass the
    // length checks.
    at += ENTRY_FIXED_SIZE + name_size + extra_size + comment_size;
    if (at > archive.size()) at = archive.size();  // the next entry then finds no signature
  }
  return R::ok(std::move(entries));
}
