// The installer mode and the short wait for a previous process after an update.
#pragma once
#include <cstdint>
#include <string>

#include "lib/install_args.h"

struct InstallResult {
  bool ok = false;
  std::string version;
  std::string from;
  double time = 0;
  std::string msg;
};

// Runs the whole installer mode and returns its result; the caller then ends the process.
InstallResult apply_update(const ApplyUpdateArgs& args);

// Waits up to 20 s for the process to end; 0, or a process that cannot be opened, is not waited
// for.
void wait_for_pid(std::uint32_t pid);
