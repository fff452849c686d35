// The running processes, and the browser processes that run with a given profile folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sys/file_io.h"

// One running process.
struct ProcessEntry {
  std::string exe;  // executable file name as the process list gives it (no folder)
  std::uint32_t pid = 0;
};

// One snapshot of the system's processes, in its order; empty when it cannot be taken.
std::vector<ProcessEntry> list_processes();

// Every browser process (any of the five browsers, main and child processes alike) started
// with "--user-data-dir=" naming this folder, in process-list order. Processes that cannot be
// opened or read are left out.
std::vector<std::uint32_t> browser_pids_for_profile(const fs::path& profile);
