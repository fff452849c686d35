// Start with Windows: a Task Scheduler task named after the program that starts it with
// "--startup" at the user's logon, elevated. Each operation blocks while its command runs.
#pragma once
#include "file_io.h"
#include "json.h"

// The answer of an operation, a JSON object in a fixed key order:
//   autostart_set    -> ok, msg, enabled
//   autostart_remove -> ok, msg
//   autostart_status -> supported (always true), enabled, msg (always empty)
using AutostartResult = Json;

// Registers (on) or removes (off) the logon task, then reports the state found afterwards in
// `enabled`, also after a failure.
AutostartResult autostart_set(bool on);

// Removes the logon task; a task that was not there counts as removed.
AutostartResult autostart_remove();

// Whether the logon task exists.
AutostartResult autostart_status();
// The same as a flag.
bool autostart_enabled();

// Registers the task for this executable and folder (autostart_set(true) passes the running
// executable and its folder); the answer has ok and msg. Tests use it with other paths.
AutostartResult autostart_register(const fs::path& exe, const fs::path& folder);
