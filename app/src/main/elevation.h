// The restart through UAC: the program runs elevated, so that a technician can also control
// windows that run as administrator. A user who refuses gets the program unelevated.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "main/options.h"

// The arguments of the elevated copy: these ones without any "--no-elevate", then
// "--no-elevate", so the new copy never asks again.
Args elevated_restart_args(const Args& args);

// What the restart does outside itself; the program fills them with the real ones.
struct ElevationCalls {
  std::function<bool()> is_admin;
  // Starts this program again elevated with the arguments; false when refused or not started.
  std::function<bool(const std::vector<std::string>& args)> relaunch;
};

enum class Elevation {
  NotAsked,   // "--no-elevate" given, or already an administrator
  Restarted,  // the elevated copy runs: this process must end
  Refused,    // the prompt was refused or the start failed: the start goes on, logged
};

// Restarts elevated unless "--no-elevate" is given or this already runs as an administrator.
// A refusal writes the warning line to the log.
Elevation restart_elevated(const Args& args, const ElevationCalls& calls);

// The start-up step: ends this process (exit code 0) once the elevated copy runs. Windows only.
void restart_elevated_if_needed(const Args& args);
