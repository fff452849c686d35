// Everything below a folder as one comparable value: files with their bytes, folders and links
// by name. Links are listed, never followed.
#pragma once
#include <map>
#include <string>

#include "sys/file_io.h"
#include "sys/folder_tree.h"

// Paths relative to the folder with "/" between names; a folder is "name/" -> "", a link
// "name@" -> "", a file its path -> its bytes. Empty when the folder does not exist.
inline void add_to_snapshot(const fs::path& folder, const std::string& prefix,
                            std::map<std::string, std::string>& out) {
  const Result<std::vector<FolderEntry>> entries = list_folder(folder);
  if (!entries) return;
  for (const FolderEntry& entry : *entries.value) {
    const std::string name = prefix + path_to_utf8(entry.name);
    const fs::path path = folder / entry.name;
    if (entry.kind == EntryKind::folder) {
      out[name + "/"] = "";
      add_to_snapshot(path, name + "/", out);
    } else if (entry.kind == EntryKind::link) {
      out[name + "@"] = "";
    } else {
      out[name] = read_file(path).value_or("<unreadable>");
    }
  }
}

inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  add_to_snapshot(folder, "", out);
  return out;
}
