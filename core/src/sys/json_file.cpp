/*
 * Replaces whole files through a temporary file and a rename, and reads JSON files back. Both
 * write_json_atomic and the two-argument replace_file_contents end in the three-argument form,
 * which takes the lock and runs the steps.
 */
#include "json_file.h"

#include "file_lock.h"

IoStatus replace_file_contents(const fs::path& path, std::string_view bytes) {
  return replace_file_contents(path, bytes, tmp_sibling(path));
}

IoStatus replace_file_contents(const fs::path& path, std::string_view bytes, const fs::path& tmp) {
  const auto lock = lock_file(path);
  // A bare name such as "x.json" has no parent, so there is no folder to create.
  if (path.has_parent_path()) {
    IoStatus s = create_folders(path.parent_path());
    if (!s.ok()) return s;
  }
  IoStatus s = write_file(tmp, bytes);
  // Returning here skips the rename, the only step that changes the target.
  if (!s.ok()) return s;
  return replace_file(tmp, path);
}

IoStatus write_json_atomic(const fs::path& path, const Json& value) {
  return replace_file_contents(path, dump_json(value));
}

std::optional<Json> read_json_file(const fs::path& path) {
  const auto text = read_file(path);
  if (!text) return std::nullopt;
  return parse_json(*text);
}
