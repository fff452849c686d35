// Whole-file operations over the operating system's own calls, so failures keep the system's
// code and message. Windows and POSIX implementations share this interface; everything built on
// it stays free of Windows calls.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "result.h"

namespace fs = std::filesystem;

// Outcome of a file operation: success, or the system's error code and its message.
struct IoStatus {
  unsigned long code = 0;  // 0 on success
  std::string message;     // the system's text for code, without a trailing line break

  bool ok() const { return code == 0; }
  // "<message> (os error <code>)", the form every caller shows.
  std::string text() const;

  static IoStatus success() { return {}; }
  static IoStatus from_code(unsigned long code);  // fills the system's message for code
  static IoStatus last_error();                   // the calling thread's last error
};

// The system's own text for an error code, without trailing line breaks or spaces; empty when
// the system has none for it.
std::string system_message(unsigned long code);

// Paths hold UTF-8 text inside the program.
fs::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const fs::path& path);

// Creates or truncates the file, writes all bytes and flushes them to the disk.
IoStatus write_file(const fs::path& path, std::string_view bytes);

// Reads the whole file.
std::optional<std::string> read_file(const fs::path& path, IoStatus* status = nullptr);

// Appends the bytes, creating the file when missing. Other programs may read, write or delete
// the file meanwhile.
IoStatus append_file(const fs::path& path, std::string_view bytes);

// Renames `from` over `to`, replacing it. A target that another program holds open refuses the
// rename for a moment; it is retried for about a second before the failure is returned, unless
// `retry` is false (a caller that can simply try again later).
IoStatus replace_file(const fs::path& from, const fs::path& to, bool retry = true);

// Copies `from` over `to`, replacing it.
IoStatus copy_file_over(const fs::path& from, const fs::path& to);

// Creates the folder with every missing parent; an existing folder is success.
IoStatus create_folders(const fs::path& folder);

IoStatus remove_file(const fs::path& path);

// Size in bytes, or nothing when the file cannot be examined.
std::optional<std::uint64_t> file_size_of(const fs::path& path);

// True for a plain file: a folder, a missing path, or a link that points elsewhere (a symbolic
// link, a junction) is not one.
bool is_plain_file(const fs::path& path);

// The path with its extension replaced by "tmp" (a name without extension gets ".tmp"):
// the sibling through which whole-file writes go.
fs::path tmp_sibling(const fs::path& path);

// ---- For work that the program, usually elevated, does in folders its user can write to:
// nothing is followed through a link there. Another program of the same user could otherwise
// put a symbolic link or a junction in the folder and turn an elevated write towards any file.

// True when the entry itself (not followed) is a symbolic link, a junction or any other
// reparse point. A missing entry is not one.
bool is_reparse_point(const fs::path& path);

// Creates or truncates the file and writes the bytes, refusing a link at its name (the link is
// left as it is); flushes to the disk.
IoStatus write_file_no_follow(const fs::path& path, std::string_view bytes);

// Reads the whole file through a handle that lets nobody write to, rename or delete it while
// it is read, refusing a link at its name: the bytes returned are the bytes checked.
std::optional<std::string> read_file_held(const fs::path& path, IoStatus* status = nullptr);

// A file written piece by piece, created new: an entry already at its name (a link included,
// which is never followed) is a failure.
class NewFile {
 public:
  // The failure's text ("<message> (os error N)") when the file cannot be made.
  static Result<NewFile> create(const fs::path& path);
  NewFile(NewFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }
  NewFile& operator=(NewFile&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile() { close(); }

  // The whole piece; a write cut short by a signal is repeated.
  IoStatus write(std::string_view bytes);
  // Flushes and closes; later writes fail.
  IoStatus close();

 private:
  explicit NewFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;  // a HANDLE on Windows, a descriptor elsewhere; -1 when closed
};
