// The installer's file work: its log, moving an entry that another program may hold for a
// moment, and counting and listing what a folder holds.
#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/file_io.h"
#include "sys/result.h"

// Appends "YYYY-MM-DD HH:MM:SS <text>\n" (local time) to the installer log, creating the file
// when missing; every failure is ignored.
void install_log_line(const fs::path& log, std::string_view text);

using PauseFn = std::function<void(std::chrono::milliseconds)>;

// Moves a file or folder by renaming it, never over an entry already there. Up to 10
// attempts: each first creates the target's parent folders (a failure there is returned at
// once), then renames; an entry in use or refused for now (is_in_use_or_denied) is tried again
// after `retry`, any other failure or the tenth is returned.
IoStatus move_with_retry(const fs::path& from, const fs::path& to, std::chrono::milliseconds retry,
                         const PauseFn& pause);

// The entries that are not folders in the whole tree below the folder; links are not
// followed and count as files, like entries whose kind cannot be read. A folder that cannot be
// listed counts 0.
std::size_t count_files(const fs::path& folder);

// The names of the folder's direct entries as text (invalid characters replaced), sorted by
// their bytes; a folder that cannot be listed is a failure.
Result<std::vector<std::string>> list_names_sorted(const fs::path& folder);
