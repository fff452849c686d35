/*
 * Gives the installer its basic file steps: writing the log, renaming entries with patience, and
 * counting or naming what a folder holds. The functions share no state and can be called in any
 * order. Failures come back as a status or result, except that logging ignores them and counting
 * treats an unreadable folder as empty.
 */
#include "install/install_files.h"

#include <algorithm>

#include "sys/clock.h"
#include "sys/folder_tree.h"
#include "sys/text.h"

void install_log_line(const fs::path& log, std::string_view text) {
  std::string line = local_time_text();
  line += ' ';
  line += text;
  line += '\n';
  (void)append_file(log, line);
}

IoStatus move_with_retry(const fs::path& from, const fs::path& to, std::chrono::milliseconds retry,
                         const PauseFn& pause) {
  constexpr int ATTEMPTS = 10;
  for (int attempt = 1;; ++attempt) {
    if (IoStatus s = create_folders(to.parent_path()); !s.ok()) return s;
    const IoStatus s = move_entry(from, to);
    // The tenth attempt returns before pausing, so at most 9 pauses are made.
    if (s.ok() || !is_in_use_or_denied(s) || attempt == ATTEMPTS) return s;
    pause(retry);
  }
}

std::size_t count_files(const fs::path& folder) {
  const Result<std::vector<FolderEntry>> entries = list_folder(folder);
  if (!entries) return 0;
  std::size_t n = 0;
  for (const FolderEntry& entry : *entries.value) {
    // Only real folders are entered, so a link that forms a loop cannot make this recurse forever.
    n += entry.kind == EntryKind::folder ? count_files(folder / entry.name) : 1;
  }
  return n;
}

namespace {

// A name as UTF-8 text, from the system's own form; invalid characters become U+FFFD.
[[maybe_unused]] std::string name_text(const std::wstring& native) {
  std::u16string units;
  for (const wchar_t c : native) units.push_back(static_cast<char16_t>(c));
  return utf16_to_utf8(units);
}
// native() is a wide string on Windows and a narrow one elsewhere, so each platform uses just one
// overload.
[[maybe_unused]] std::string name_text(const std::string& native) { return utf8_replace_invalid(native); }

}  // namespace

Result<std::vector<std::string>> list_names_sorted(const fs::path& folder) {
  using R = Result<std::vector<std::string>>;
  const Result<std::vector<FolderEntry>> entries = list_folder(folder);
  if (!entries) return R::fail(entries.error);
  std::vector<std::string> names;
  for (const FolderEntry& entry : *entries.value) {
    names.push_back(name_text(entry.name.native()));
  }
  std::sort(names.begin(), names.end());
  return R::ok(std::move(names));
}
