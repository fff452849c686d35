// Hidden runs of the Windows command-line tools the program drives (PowerShell, schtasks, and
// later cmd and taskkill), waiting for their output.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "result.h"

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

// A program started without waiting for it: its process ID and handles. Closes the handles when
// destroyed; the process runs on.
class StartedProgram {
 public:
  StartedProgram(std::uint32_t pid, void* process, void* thread)
      : pid_(pid), process_(process), thread_(thread) {}
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;
  ~StartedProgram();

  std::uint32_t pid() const { return pid_; }
  // Ends the process with this exit code; false when it cannot be (it has already ended, or no
  // handle came with it).
  bool terminate(std::uint32_t exit_code);

 private:
  std::uint32_t pid_;
  void* process_;
  void* thread_;
};

// Starts the program with the arguments (quoted as above) as an ordinary child, sharing no
// handles with it, and does not wait for it; the system's error as one line when it could not
// be started.
Result<std::unique_ptr<StartedProgram>> start_child(const fs::path& program,
                                                    const std::vector<std::string>& args);

// The same, without keeping the process; false when it could not be started.
bool start_program(const fs::path& program, const std::vector<std::string>& args);

// PowerShell with "-NoProfile -ExecutionPolicy Bypass <first> <second>"; callers pass
// "-Command" and a whole script.
CommandOutput run_powershell(const std::string& first, const std::string& second);

// schtasks with the given arguments.
CommandOutput run_schtasks(const std::vector<std::string>& args);
