// Windows side of the file operations: Win32 calls, so errors keep GetLastError's code and the
// system's own message (std::filesystem under mingw loses both).
#include <windows.h>

#include <chrono>
#include <thread>

#include "file_io.h"
#include "text.h"

namespace {

std::wstring wide(const fs::path& p) { return p.wstring(); }

// Owns one Win32 handle and closes it at the end of the scope, so early returns need no cleanup.
// Copying is deleted because two owners would close the same handle twice.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, while other Win32 calls use null; both
  // count as no handle.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

IoStatus write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so a larger size would be cut by the cast. With the 1 GiB
    // limit, 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return IoStatus::last_error();
    // Advances by what was written, which may be less than the chunk asked for.
    bytes.remove_prefix(written);
  }
  return IoStatus::success();
}

// The failures replace_file waits out. Access denied is among them although it can also be
// permanent, which is why the number of attempts is limited.
bool is_transient_sharing_error(DWORD code) {
  return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
         code == ERROR_LOCK_VIOLATION;
}

}  // namespace

// Lets the system allocate the text, converts it to UTF-8 and trims it. A code without a text
// gives an empty string, which from_code replaces with the number in hex.
std::string system_message(unsigned long code) {
  std::string message;
  wchar_t* buf = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  if (n && buf) {
    // wchar_t is 16 bits wide on Windows, so the buffer can be viewed as UTF-16 units.
    message = utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(buf), n));
    // FORMAT_MESSAGE_ALLOCATE_BUFFER hands the buffer to the caller, to be released with
    // LocalFree.
    LocalFree(buf);
  }
  // System messages usually end in a line break, which would split the line when text() adds the
  // code after it.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ')) {
    message.pop_back();
  }
  return message;
}

IoStatus IoStatus::from_code(unsigned long code) {
  IoStatus s;
  s.code = code;
  if (code == 0) return s;
  s.message = system_message(code);
  // Some codes have no text on some systems; the code itself is still worth showing.
  if (s.message.empty()) {
    char hex[16];
    // Code 5 gives "0x00000005": ten characters and the terminator, within the 16 available.
    snprintf(hex, sizeof hex, "0x%08lX", code);
    s.message = std::string("Error ") + hex;
  }
  return s;
}

// Must run before another Win32 call, which could replace the thread's last error.
IoStatus IoStatus::last_error() { return from_code(GetLastError()); }

IoStatus write_file(const fs::path& path, std::string_view bytes) {
  // CREATE_ALWAYS empties an existing file at once, so a write that fails later leaves it empty or
  // partial. Others may read meanwhile but not open it for writing.
  Handle h(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return IoStatus::last_error();
  IoStatus s = write_all(h.get(), bytes);
  // Flushed while the handle is still open; the Handle destructor closes it afterwards and reports
  // nothing.
  if (s.ok() && !FlushFileBuffers(h.get())) s = IoStatus::last_error();
  return s;
}

IoStatus append_file(const fs::path& path, std::string_view bytes) {
  // With FILE_APPEND_DATA and no general write right, each write lands at the end of the file,
  // wherever other writers have moved it. The full sharing lets other programs read, write or
  // rename the file meanwhile.
  Handle h(CreateFileW(wide(path).c_str(), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.valid()) return IoStatus::last_error();
  return write_all(h.get(), bytes);
}

namespace {

// Reads the opened file to its end.
std::optional<std::string> read_all(const Handle& h, IoStatus* status) {
  if (!h.valid()) {
    // The caller has just tried to open the file, so the last error still tells why that failed.
    if (status) *status = IoStatus::last_error();
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  while (true) {
    DWORD got = 0;
    if (!ReadFile(h.get(), buf, sizeof buf, &got, nullptr)) {
      if (status) *status = IoStatus::last_error();
      return std::nullopt;
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    out.append(buf, got);
  }
  if (status) *status = IoStatus::success();
  return out;
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path, IoStatus* status) {
  // Sharing everything lets the read succeed while another program has the file open for writing,
  // provided that program shares reading.
  Handle h(CreateFileW(wide(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return read_all(h, status);
}

IoStatus replace_file(const fs::path& from, const fs::path& to, bool retry) {
  // A virus scanner, an indexer or an editor can hold the target open for a moment.
  const int attempts = retry ? 20 : 1;
  // With retry there are 20 attempts and 19 pauses of 50 ms, so about 950 ms of waiting before the
  // last error is returned. Without it, i + 1 >= 1 holds at once and the first failure is final.
  // Errors outside the transient group return immediately in both cases.
  for (int i = 0;; ++i) {
    // Write-through makes the call return only once the move has reached the disk.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return IoStatus::success();
    }
    const DWORD code = GetLastError();
    if (!is_transient_sharing_error(code) || i + 1 >= attempts) return IoStatus::from_code(code);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

IoStatus copy_file_over(const fs::path& from, const fs::path& to) {
  // FALSE lets the copy overwrite an existing target.
  if (!CopyFileW(wide(from).c_str(), wide(to).c_str(), FALSE)) return IoStatus::last_error();
  return IoStatus::success();
}

// Creates missing parents first by calling itself, since CreateDirectoryW makes only the last
// folder of a path. An existing folder is success, but a file at that name is
// ERROR_ALREADY_EXISTS.
IoStatus create_folders(const fs::path& folder) {
  if (folder.empty()) return IoStatus::success();
  const DWORD attrs = GetFileAttributesW(wide(folder).c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? IoStatus::success()
                                              : IoStatus::from_code(ERROR_ALREADY_EXISTS);
  }
  const fs::path parent = folder.parent_path();
  // A root is its own parent and a plain relative name has an empty one; both end the recursion.
  if (!parent.empty() && parent != folder) {
    IoStatus s = create_folders(parent);
    if (!s.ok()) return s;
  }
  // Another thread or process may create the folder after the check above, and that counts as
  // success.
  if (!CreateDirectoryW(wide(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    return IoStatus::last_error();
  }
  return IoStatus::success();
}

IoStatus remove_file(const fs::path& path) {
  if (!DeleteFileW(wide(path).c_str())) return IoStatus::last_error();
  return IoStatus::success();
}

std::optional<std::uint64_t> file_size_of(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. Widening before
  // the shift keeps the high half.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool is_plain_file(const fs::path& path) {
  const DWORD attrs = GetFileAttributesW(wide(path).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A name surrogate (symbolic link, junction) stands for another path: not a file here.
    WIN32_FIND_DATAW data;
    // The attributes tell only that a reparse point exists; its tag comes from the find data, in
    // dwReserved0. Other kinds of reparse point still count as plain files.
    HANDLE h = FindFirstFileW(wide(path).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    if (IsReparseTagNameSurrogate(data.dwReserved0)) return false;
  }
  return true;
}

namespace {

// The code a refused link is reported with: "The name of the file cannot be resolved by the
// system." says what happened.
constexpr DWORD LINK_REFUSED = ERROR_CANT_RESOLVE_FILENAME;

// The handle's entry is a reparse point. Under Wine a link made on the Unix side shows only
// through the path's attributes, so both are asked.
bool handle_is_reparse_point(const Handle& h, const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(h.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return true;
  }
  return is_reparse_point(path);
}

}  // namespace

bool is_reparse_point(const fs::path& path) {
  const DWORD attrs = GetFileAttributesW(wide(path).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT);
}

IoStatus write_file_no_follow(const fs::path& path, std::string_view bytes) {
  // OPEN_ALWAYS keeps the existing content, where CREATE_ALWAYS would empty the file before the
  // link check. The reparse flag opens a link itself instead of its target.
  Handle h(CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.valid()) return IoStatus::last_error();
  if (handle_is_reparse_point(h, path)) return IoStatus::from_code(LINK_REFUSED);
  // The file pointer is at the start after opening, so this cuts the file to zero length. It has
  // to come after the link check and before the write.
  if (!SetEndOfFile(h.get())) return IoStatus::last_error();
  IoStatus s = write_all(h.get(), bytes);
  if (s.ok() && !FlushFileBuffers(h.get())) s = IoStatus::last_error();
  return s;
}

std::optional<std::string> read_file_held(const fs::path& path, IoStatus* status) {
  // Sharing only reads keeps other programs from writing, renaming or deleting the file until the
  // handle closes on return.
  Handle h(CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // A failed open skips the link check and goes to read_all, which reports the error.
  if (h.valid() && handle_is_reparse_point(h, path)) {
    if (status) *status = IoStatus::from_code(LINK_REFUSED);
    return std::nullopt;
  }
  return read_all(h, status);
}

Result<NewFile> NewFile::create(const fs::path& path) {
  // CREATE_NEW fails on any entry already there, a link included, which is never followed.
  const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Result<NewFile>::fail(IoStatus::last_error().text());
  // From here the NewFile holds the raw handle, kept as an integer; -1 is INVALID_HANDLE_VALUE and
  // marks it closed.
  return Result<NewFile>::ok(NewFile(reinterpret_cast<std::intptr_t>(h)));
}

IoStatus NewFile::write(std::string_view bytes) {
  if (handle_ == -1) return IoStatus::from_code(ERROR_INVALID_HANDLE);
  return write_all(reinterpret_cast<HANDLE>(handle_), bytes);
}

IoStatus NewFile::close() {
  if (handle_ == -1) return IoStatus::success();
  const HANDLE h = reinterpret_cast<HANDLE>(handle_);
  // Cleared first, so a repeated close does nothing and a later write gets ERROR_INVALID_HANDLE.
  handle_ = -1;
  IoStatus s = FlushFileBuffers(h) ? IoStatus::success() : IoStatus::last_error();
  // The handle is closed even when the flush failed, and the flush error is the one kept.
  if (!CloseHandle(h) && s.ok()) s = IoStatus::last_error();
  return s;
}
