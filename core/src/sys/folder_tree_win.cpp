// Windows side of the folder operations: Win32 calls, so failures keep the system's code and
// message, and reparse points are seen for what they are (std::filesystem under mingw follows
// junctions).
#include <windows.h>

#include "folder_tree.h"

namespace {

// A name surrogate (symbolic link, junction, mount point) stands for another path; other
// reparse points (cloud placeholders, deduplicated files) are ordinary files and folders.
EntryKind kind_of(DWORD attributes, DWORD reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && IsReparseTagNameSurrogate(reparse_tag)) {
    return EntryKind::link;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::folder : EntryKind::file;
}

bool is_dot_name(const wchar_t* name) {
  return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

// Deletes a file or removes an (empty) folder or a folder link; a read-only entry loses that
// attribute first.
IoStatus remove_one(const fs::path& path, bool as_folder) {
  const std::wstring w = path.wstring();
  auto attempt = [&] { return as_folder ? RemoveDirectoryW(w.c_str()) : DeleteFileW(w.c_str()); };
  if (attempt()) return IoStatus::success();
  DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(w.c_str());
  if (code == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributesW(w.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attempt()) return IoStatus::success();
    code = GetLastError();
  }
  return IoStatus::from_code(code);
}

}  // namespace

std::optional<EntryKind> entry_kind(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.wstring().c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  DWORD tag = 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(path.wstring().c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return EntryKind::link;  // a reparse point that hides its tag
    FindClose(h);
    tag = found.dwReserved0;
  }
  return kind_of(data.dwFileAttributes, tag);
}

Result<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
  using R = Result<std::vector<FolderEntry>>;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileExW((folder / L"*").wstring().c_str(), FindExInfoBasic, &found,
                                    FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return R::fail(IoStatus::last_error().text());
  std::vector<FolderEntry> entries;
  do {
    if (is_dot_name(found.cFileName)) continue;
    entries.push_back({fs::path(found.cFileName), kind_of(found.dwFileAttributes, found.dwReserved0)});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return R::ok(std::move(entries));
}

IoStatus move_entry(const fs::path& from, const fs::path& to) {
  // No MOVEFILE_REPLACE_EXISTING (an entry already there is refused) and no
  // MOVEFILE_COPY_ALLOWED (a move to another volume is refused rather than copied half-way).
  if (!MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), 0)) return IoStatus::last_error();
  return IoStatus::success();
}

bool is_in_use_or_denied(const IoStatus& status) {
  return status.code == ERROR_ACCESS_DENIED || status.code == ERROR_SHARING_VIOLATION;
}

IoStatus remove_tree(const fs::path& path) {
  const std::optional<EntryKind> kind = entry_kind(path);
  if (!kind) return IoStatus::last_error();
  if (*kind == EntryKind::link) {
    const DWORD attributes = GetFileAttributesW(path.wstring().c_str());
    return remove_one(path, attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
  }
  if (*kind != EntryKind::folder) return remove_one(path, false);

  IoStatus first;
  const Result<std::vector<FolderEntry>> entries = list_folder(path);
  if (entries) {
    for (const FolderEntry& entry : *entries.value) {
      const IoStatus s = remove_tree(path / entry.name);
      if (first.ok() && !s.ok()) first = s;
    }
  }
  const IoStatus s = remove_one(path, true);
  return first.ok() ? s : first;
}

std::optional<fs::path> full_path(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  const std::wstring w = path.wstring();
  DWORD size = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring buffer(size, L'\0');
  size = GetFullPathNameW(w.c_str(), size, buffer.data(), nullptr);
  if (size == 0 || size >= buffer.size()) return std::nullopt;
  buffer.resize(size);
  // "C:\a\" names the folder "C:\a"; a root ("C:\") keeps its separator.
  if (buffer.size() > 3 && (buffer.back() == L'\\' || buffer.back() == L'/')) buffer.pop_back();
  return fs::path(buffer);
}

std::optional<fs::path> final_path(const fs::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS opens folders too; no access right is asked for, so a file in
  // use by another program still opens.
  const HANDLE h = CreateFileW(path.wstring().c_str(), 0,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD size = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  if (size >= buffer.size()) {
    buffer.resize(size + 1);
    size = GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  }
  CloseHandle(h);
  if (size == 0 || size >= buffer.size()) return std::nullopt;
  buffer.resize(size);
  // "\\?\C:\..." and "\\?\UNC\server\share\..." back to their usual forms.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
    buffer = buffer.substr(4);
  }
  return fs::path(buffer);
}

bool same_entry_name(const fs::path& a, const fs::path& b) {
  const std::wstring x = a.wstring();
  const std::wstring y = b.wstring();
  return CompareStringOrdinal(x.c_str(), static_cast<int>(x.size()), y.c_str(),
                              static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}
