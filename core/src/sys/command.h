// Hidden runs of the Windows command-line tools the program drives (PowerShell, schtasks, and
// later cmd and taskkill), waiting for their output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"

struct CommandOutput {
  std::int32_t code = -1;  // the child's exit code; -1 when it could not be started
  // All of standard output then all of standard error, as UTF-8 (invalid bytes become U+FFFD);
  // the system's description of the failure when the child could not be started.
  std::string output;
};

// A tool in the Windows system folder by its full path, e.g. "schtasks.exe" or
// "WindowsPowerShell\v1.0\powershell.exe". The program usually runs elevated: tools are never
// found by search, so an executable planted in the program's or the current folder cannot run
// in their place.
fs::path system_tool_path(std::string_view relative);

// Runs the program with the arguments (each quoted by the Windows rules), no console window,
// empty standard input, both output streams captured (read at the same time, so a child that
// fills one cannot block). Waits for the child without a time-out.
CommandOutput run_hidden(const fs::path& program, const std::vector<std::string>& args);

// Starts the program with the arguments (quoted as above) and does not wait for it; false when
// it could not be started.
bool start_program(const fs::path& program, const std::vector<std::string>& args);

// PowerShell with "-NoProfile -ExecutionPolicy Bypass <first> <second>"; callers pass
// "-Command" and a whole script.
CommandOutput run_powershell(const std::string& first, const std::string& second);

// schtasks with the given arguments.
CommandOutput run_schtasks(const std::vector<std::string>& args);
