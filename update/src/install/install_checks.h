// What the installer makes sure of before it moves or deletes anything: the install folder
// holds the program, and the new version lies apart from it.
#pragma once
#include <optional>
#include <string>

#include "sys/file_io.h"

// Why the run must not touch these folders, or nothing. The install folder must hold the
// program file; the package (a ZIP file or a folder) must not be the install folder, lie
// inside it or contain it, neither as written nor with every link along either path resolved.
// Both paths are complete.
std::optional<std::string> install_refusal(const fs::path& install_dir, const fs::path& package);

// True when the folder holds the program file (a plain file, not a link or a folder).
bool holds_program(const fs::path& folder);
