/*
 * Lists the running processes from a system snapshot and picks the browsers whose command line
 * names a given profile folder.
 */
#include "processes.h"

#include <windows.h>
#include <tlhelp32.h>

#include "command_line.h"
#include "profile_match.h"
#include "sys/wide.h"

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> out;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return out;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    entry.szExeFile[MAX_PATH - 1] = L'\0';
    out.push_back({from_wide(entry.szExeFile), entry.th32ProcessID});
  }
  CloseHandle(snapshot);
  return out;
}

std::vector<std::uint32_t> browser_pids_for_profile(const fs::path& profile) {
  const std::string target = normalize_profile_path(path_to_utf8(profile));
  std::vector<std::uint32_t> out;
  for (const ProcessEntry& p : list_processes()) {
    // The name is tested first because it is already at hand, whereas the command line means
    // opening the process.
    if (!is_browser_process_name(p.exe)) continue;
    const auto line = process_command_line(p.pid);
    if (!line) continue;
    const auto value = user_data_dir_option(*line);
    // Both sides are normalised, so quotes, slashes and letter case do not matter, but the whole
    // folder has to be equal.
    if (value && normalize_profile_path(*value) == target) out.push_back(p.pid);
  }
  return out;
}
