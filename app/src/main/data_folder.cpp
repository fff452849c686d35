/*
 * Chooses the per-user data folder and, before returning it, copies older files there if only the
 * old folder has an identity file.
 */
#include "data_folder.h"

namespace {

bool is_blank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

void migrate_old_data(const fs::path& old_dir, const fs::path& new_dir) {
  // The identity file alone decides: once the new folder has one, later starts copy nothing.
  if (!is_plain_file(old_dir / "identidad.json") || is_plain_file(new_dir / "identidad.json")) {
    return;
  }
  create_folders(new_dir);
  for (const char* name : {"identidad.json", "vantrisupport.ini", "recientes.json", "sesiones.jsonl"}) {
    copy_file_over(old_dir / name, new_dir / name);
  }
}

}  // namespace

DataFolderChoice choose_data_folder(const std::optional<std::string>& localappdata,
                                    const fs::path& exe_folder) {
  DataFolderChoice choice;
  // Absence is tested first, because the value is read right after.
  if (!localappdata || is_blank(*localappdata)) return choice;
  const fs::path new_dir = path_from_utf8(*localappdata) / "VantriSupport" / "data";
  migrate_old_data(exe_folder / "data", new_dir);
  choice.data_dir = new_dir;
  choice.portable = true;
  return choice;
}
