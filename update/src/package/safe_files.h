// Where the program, usually elevated, works in a folder its user can write to (the update
// folder under the data folder): finding a link on the way before anything is deleted, moved or
// written, so that another program of the same user cannot turn that work towards any file of
// the PC. The file operations that follow no link are in sys/file_io.h.
#pragma once
#include <optional>
#include <string>

#include "sys/file_io.h"

// The first of `top` and every entry below it on the way to `path` (both included) that is a
// link, when `path` lies under `top`; nothing when none is (missing entries are not links).
std::optional<fs::path> link_on_the_way(const fs::path& top, const fs::path& path);

// The first link found in the folder's tree (the folder itself included), not going into
// links; nothing when there is none or the folder does not exist.
std::optional<fs::path> link_in_tree(const fs::path& folder);

// The refusal of a path that leads through a link: "no se toca un enlace en la carpeta de
// actualización: <path>".
std::string link_refused_text(const fs::path& link);
