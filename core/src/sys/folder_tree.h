// Whole folders over the system's own calls: listing, moving and removing entries, and the
// full and final names of a path. Programs that run elevated delete and move with these, so
// links (symbolic links, junctions) are never followed: a link is listed, moved and removed as
// itself, and work on a tree never reaches outside it.
#pragma once
#include <optional>
#include <vector>

#include "file_io.h"
#include "result.h"

enum class EntryKind {
  file,
  folder,
  link,     // a symbolic link or a junction (on Windows a name-surrogate reparse point)
  unknown,  // listed, but its kind could not be read
};

struct FolderEntry {
  fs::path name;  // the entry's own name, without its folder
  EntryKind kind = EntryKind::unknown;
};

// The kind of the entry itself, links not followed; nothing when it cannot be examined (for
// instance when it does not exist).
std::optional<EntryKind> entry_kind(const fs::path& path);

// The folder's direct entries in the system's order, without "." and "..". A folder that
// cannot be opened is a failure (the system's text); a failure while reading ends the listing
// with the entries read until then.
Result<std::vector<FolderEntry>> list_folder(const fs::path& folder);

// Renames a file, a folder or a link to `to` on the same volume, never replacing an entry
// that is already there (that is a failure).
IoStatus move_entry(const fs::path& from, const fs::path& to);

// True for the failures that pass when another program lets go: the entry is in use or access
// to it was refused (Windows errors 5 and 32; EACCES, EPERM, EBUSY and ETXTBSY on POSIX).
bool is_in_use_or_denied(const IoStatus& status);

// Removes a file, a link (never what it points to) or a folder with everything in it,
// read-only entries included. Goes on past a failure and returns the first one; a path that
// does not exist is a failure.
IoStatus remove_tree(const fs::path& path);

// The system's full path name: relative to the current folder, "." and ".." taken away
// without looking at the disk; nothing for the empty text or when the system refuses it.
std::optional<fs::path> full_path(const fs::path& path);

// The name the system itself gives an existing entry, every link along the path resolved;
// nothing when it cannot be opened.
std::optional<fs::path> final_path(const fs::path& path);

// True when two names of entries are the same name to the file system (ignoring case on
// Windows, byte for byte on POSIX).
bool same_entry_name(const fs::path& a, const fs::path& b);

// True when `inner` is `outer` or lies inside it, taking both as complete paths and comparing
// names the way the file system does (ignoring case on Windows).
bool path_is_or_inside(const fs::path& outer, const fs::path& inner);
