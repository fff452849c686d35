// POSIX side of the folder operations, for the native build and its tests.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "folder_tree.h"

namespace {

EntryKind kind_of(mode_t mode) {
  if (S_ISLNK(mode)) return EntryKind::link;
  // Whatever is neither a link nor a folder counts as a file, sockets and devices included.
  return S_ISDIR(mode) ? EntryKind::folder : EntryKind::file;
}

}  // namespace

std::optional<EntryKind> entry_kind(const fs::path& path) {
  struct stat st;
  // lstat examines the link itself. On failure errno is left set, and remove_tree reports it.
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return kind_of(st.st_mode);
}

Result<std::vector<FolderEntry>> list_folder(const fs::path& folder) {
  using R = Result<std::vector<FolderEntry>>;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return R::fail(IoStatus::last_error().text());
  std::vector<FolderEntry> entries;
  while (const dirent* item = ::readdir(dir)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry{fs::path(name), EntryKind::unknown};
    // The type from the listing saves an lstat for each entry. Some file systems answer
    // DT_UNKNOWN; then entry_kind looks, and if that fails too the entry stays listed as unknown.
    if (item->d_type == DT_DIR) {
      entry.kind = EntryKind::folder;
    } else if (item->d_type == DT_LNK) {
      entry.kind = EntryKind::link;
    } else if (item->d_type != DT_UNKNOWN) {
      entry.kind = EntryKind::file;
    } else if (const std::optional<EntryKind> kind = entry_kind(folder / name)) {
      entry.kind = *kind;
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  return R::ok(std::move(entries));
}

IoStatus move_entry(const fs::path& from, const fs::path& to) {
  // The kernel checks the target and renames in one step, so an entry created meanwhile is not
  // replaced.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return IoStatus::success();
  }
  // These two codes can mean that the flag or the call is unsupported. Others, such as EEXIST, are
  // the real answer. EINVAL also comes from moving a folder into itself, and the plain rename
  // below then fails the same way.
  if (errno != EINVAL && errno != ENOSYS) return IoStatus::last_error();
  // A file system without the no-replace rename: look first, then rename.
  struct stat st;
  // lstat also finds a link whose target is missing, so that name counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return IoStatus::from_code(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return IoStatus::last_error();
  return IoStatus::success();
}

bool is_in_use_or_denied(const IoStatus& status) {
  return status.code == EACCES || status.code == EPERM || status.code == EBUSY ||
         status.code == ETXTBSY;
}

IoStatus remove_tree(const fs::path& path) {
  const std::optional<EntryKind> kind = entry_kind(path);
  if (!kind) return IoStatus::last_error();
  // Links leave here through unlink, so the recursion below enters only real folders.
  if (*kind != EntryKind::folder) {
    return ::unlink(path.c_str()) == 0 ? IoStatus::success() : IoStatus::last_error();
  }
  IoStatus first;
  if (const Result<std::vector<FolderEntry>> entries = list_folder(path)) {
    for (const FolderEntry& entry : *entries.value) {
      const IoStatus s = remove_tree(path / entry.name);
      // Removal goes on with the remaining entries. The folder's own rmdir then fails because it
      // is not empty, but the earlier error, which tells the cause, is returned.
      if (first.ok() && !s.ok()) first = s;
    }
  }
  const IoStatus s = ::rmdir(path.c_str()) == 0 ? IoStatus::success() : IoStatus::last_error();
  return first.ok() ? s : first;
}

std::optional<fs::path> full_path(const fs::path& path) {
  if (path.empty()) return std::nullopt;
  std::error_code ec;
  fs::path full = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  full = full.lexically_normal();
  // Normalizing "/a/../b/" gives "/b/", whose last name is empty; its parent is "/b". The root has
  // no relative part and keeps its separator.
  if (full.has_relative_path() && full.filename().empty()) full = full.parent_path();
  return full;
}

std::optional<fs::path> final_path(const fs::path& path) {
  // With a null buffer realpath allocates the result itself, so it must be released with free.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  fs::path out(resolved);
  std::free(resolved);
  return out;
}

bool same_entry_name(const fs::path& a, const fs::path& b) { return a.native() == b.native(); }
