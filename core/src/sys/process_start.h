// The one way this program starts another that shares no handle with it: the child it keeps
// (start_child, command.h) and the program that outlives it (start_detached_program,
// process_control.h) differ only in their creation flags and working folder. Windows only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "file_io.h"

struct ProcessStart {
  unsigned long error = 0;  // the system's error code; 0 when the program started
  std::uint32_t pid = 0;
  void* process = nullptr;  // the new process's handles, which the caller closes
  void* thread = nullptr;
};

// Starts the program with the arguments (each quoted by the Windows rules) inside the program
// start gate, inheriting no handle, with these creation flags, in `folder` (nullptr: this
// process's current folder). The error is read before the gate lets the process end.
ProcessStart start_process(const fs::path& program, const std::vector<std::string>& args,
                           std::uint32_t creation_flags, const fs::path* folder);
