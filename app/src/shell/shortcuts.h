// POST /api/accesos: the desktop and Start-menu shortcuts to the program, made by PowerShell.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "sys/command.h"
#include "sys/json.h"

// The script that makes "Vantri Support.lnk" in the user's Desktop and Programs folders, each
// pointing at `exe` and starting in `folder`, refreshes the icon cache and writes how many
// shortcuts it saved as its last output. Both paths sit inside single quotes with every quote
// character doubled.
std::string shortcut_script(std::string_view exe, std::string_view folder);

// Both shortcuts were made: PowerShell ended with 0 and its output ends with the count 2.
bool shortcuts_made(const CommandOutput& result);

// "[ACCESOS] creados (<output>)" or "[ACCESOS] no se pudieron crear (<output>)", with the first
// 200 characters of the trimmed output.
std::string shortcuts_log_text(bool made, std::string_view output);

// Runs the script through `powershell` (run_powershell's form: "-Command" and the script) for
// the executable `exe` (empty when unknown) and its folder, logs the outcome and answers
// {"ok", "ruta": the executable's path}.
using PowerShellRunner = std::function<CommandOutput(const std::string& first, const std::string& second)>;
Json create_shortcuts(const fs::path& exe, const PowerShellRunner& powershell);
