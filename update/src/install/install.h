// The installer mode: replaces a whole install folder with a new version, puts the old one back
// when that fails, and leaves a log and a result file for the program's next start. Also the
// short wait for a previous process after an in-app update.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "install/install_args.h"
#include "sys/json.h"

// What resultado.json holds after a run.
struct InstallResult {
  bool ok = false;
  std::string version;               // the version installed
  std::string from;                  // the version replaced
  double time = 0;                   // when the run began, seconds since 1970
  std::optional<std::size_t> files;  // success: the files of the new version
  std::optional<std::string> error;  // failure: why
};

// The result as written to resultado.json: ok, version, from, time, then files and clean
// (always true) on success, or error on failure.
Json install_result_json(const InstallResult& result);

// How long the installer waits. The pauses go through `pause`, so a test can record them
// instead of sleeping.
struct InstallPacing {
  std::chrono::milliseconds process_wait{60000};  // longest wait for the old process to end
  std::chrono::milliseconds settle{1500};         // then, once it is gone, before touching files
  std::chrono::milliseconds retry{1000};          // between attempts to move an entry in use
  std::function<void(std::chrono::milliseconds)> pause;  // empty: sleep
};

// Runs the whole installer mode and returns its result; the caller then ends the process.
InstallResult apply_update(const ApplyUpdateArgs& args, const InstallPacing& pacing = {});

// Waits up to 20 s for the process to end; 0, or a process that cannot be opened, is not waited
// for.
void wait_for_pid(std::uint32_t pid);
