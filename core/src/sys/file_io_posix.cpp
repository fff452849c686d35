// POSIX side of the file operations, for the native build and its tests.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "file_io.h"

std::string system_message(unsigned long code) { return std::strerror(static_cast<int>(code)); }

IoStatus IoStatus::from_code(unsigned long code) {
  IoStatus s;
  s.code = code;
  // Code 0 is success and keeps an empty message; strerror would return a text for it too.
  s.message = code ? system_message(code) : "";
  return s;
}

// Must run right after the failing call, because a later library call can change errno.
IoStatus IoStatus::last_error() { return from_code(static_cast<unsigned long>(errno)); }

namespace {

// write may take only part of the bytes, so the loop drops what was taken and offers the rest.
// Empty input makes no system call and succeeds.
IoStatus write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      // A signal arrived before anything was written; the same bytes are tried again.
      if (errno == EINTR) continue;
      return IoStatus::last_error();
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return IoStatus::success();
}

IoStatus write_with_flags(const fs::path& path, std::string_view bytes, int flags, bool sync) {
  const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return IoStatus::last_error();
  IoStatus s = write_all(fd, bytes);
  // The first error is the one reported: fsync is skipped after a failed write, and a close error
  // counts only when all went well before. close itself runs in each case, so the descriptor is
  // not leaked.
  if (s.ok() && sync && ::fsync(fd) != 0) s = IoStatus::last_error();
  if (::close(fd) != 0 && s.ok()) s = IoStatus::last_error();
  return s;
}

}  // namespace

IoStatus write_file(const fs::path& path, std::string_view bytes) {
  return write_with_flags(path, bytes, O_CREAT | O_TRUNC, true);
}

IoStatus append_file(const fs::path& path, std::string_view bytes) {
  // O_APPEND puts each write at the current end of the file. Without fsync, success means the
  // system took the bytes, not that they are on disk.
  return write_with_flags(path, bytes, O_CREAT | O_APPEND, false);
}

namespace {

// Reads the opened file to its end and closes it.
std::optional<std::string> read_and_close(int fd, IoStatus* status) {
  // The callers pass the result of open straight in, so errno still belongs to that open.
  if (fd < 0) {
    if (status) *status = IoStatus::last_error();
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved before close, which could overwrite errno.
      if (status) *status = IoStatus::last_error();
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (status) *status = IoStatus::success();
  return out;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path, IoStatus* status) {
  return read_and_close(::open(path.c_str(), O_RDONLY | O_CLOEXEC), status);
}

// rename swaps the name in one step, replacing a file already there. The retry flag has no effect
// here.
IoStatus replace_file(const fs::path& from, const fs::path& to, bool) {
  if (::rename(from.c_str(), to.c_str()) != 0) return IoStatus::last_error();
  return IoStatus::success();
}

IoStatus copy_file_over(const fs::path& from, const fs::path& to) {
  IoStatus s;
  const auto bytes = read_file(from, &s);
  // The source is read completely before the target is opened, so a failed read leaves the target
  // untouched.
  if (!bytes) return s;
  return write_file(to, *bytes);
}

IoStatus create_folders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return IoStatus::from_code(static_cast<unsigned long>(ec.value()));
  return IoStatus::success();
}

IoStatus remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return IoStatus::last_error();
  return IoStatus::success();
}

std::optional<std::uint64_t> file_size_of(const fs::path& path) {
  struct stat st;
  // stat follows a link and gives its target's size, unlike the lstat checks below.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool is_plain_file(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_reparse_point(const fs::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

IoStatus write_file_no_follow(const fs::path& path, std::string_view bytes) {
  // O_TRUNC is left out, so the file is emptied only through the descriptor, once the open has
  // refused a link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return IoStatus::last_error();
  // Without the cut, "second" written over "first, longer text" would leave "second longer text".
  IoStatus s = ::ftruncate(fd, 0) == 0 ? write_all(fd, bytes) : IoStatus::last_error();
  if (s.ok() && ::fsync(fd) != 0) s = IoStatus::last_error();
  if (::close(fd) != 0 && s.ok()) s = IoStatus::last_error();
  return s;
}

std::optional<std::string> read_file_held(const fs::path& path, IoStatus* status) {
  // POSIX has no share modes: the caller works on the bytes returned, never on the file again.
  return read_and_close(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC), status);
}

Result<NewFile> NewFile::create(const fs::path& path) {
  // O_EXCL makes the open fail when the name is taken, even by a link whose target is missing.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return Result<NewFile>::fail(IoStatus::last_error().text());
  return Result<NewFile>::ok(NewFile(fd));
}

IoStatus NewFile::write(std::string_view bytes) {
  if (handle_ < 0) return IoStatus::from_code(EBADF);
  return write_all(static_cast<int>(handle_), bytes);
}

IoStatus NewFile::close() {
  if (handle_ < 0) return IoStatus::success();
  const int fd = static_cast<int>(handle_);
  // Cleared before closing, so a second close succeeds without touching a descriptor number the
  // system may have given to another file, and a later write gets EBADF.
  handle_ = -1;
  IoStatus s = ::fsync(fd) == 0 ? IoStatus::success() : IoStatus::last_error();
  if (::close(fd) != 0 && s.ok()) s = IoStatus::last_error();
  return s;
}
