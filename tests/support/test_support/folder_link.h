// A link to a folder, for tests of code that must never follow one.
#pragma once
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "sys/file_io.h"
#include "sys/folder_tree.h"

// A symbolic link at `link` to the folder `target` (made when missing); false where the system
// cannot make one.
inline bool make_folder_link(const fs::path& target, const fs::path& link) {
  (void)create_folders(target);
#ifdef _WIN32
  // Wine answers success without making anything: only a link that is there counts.
  return CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) != 0 &&
         entry_kind(link) == EntryKind::link;
#else
  return ::symlink(target.c_str(), link.c_str()) == 0;
#endif
}
