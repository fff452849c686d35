// The texts of start with Windows: the PowerShell script that registers the logon task and the
// messages of the results. Free of Windows calls.
#pragma once
#include <string>
#include <string_view>

// The one-line script that registers (or replaces) the logon task `task_name`: it runs `exe`
// with "--startup" in `folder`, 20 s after the user signs in, elevated. Every text is placed
// inside single quotes with its quote characters doubled.
std::string autostart_script(std::string_view exe, std::string_view folder, std::string_view task_name);

// "<name> se abrirá en la bandeja del sistema al iniciar Windows."
std::string autostart_on_message(std::string_view name);
// The refusal of the registration, with the first 200 characters of PowerShell's output.
std::string autostart_refused_message(std::string_view name, std::string_view output);
// "<name> ya no se abrirá al iniciar Windows."
std::string autostart_off_message(std::string_view name);
// The failed removal of a task that is still there, with the command's output.
std::string autostart_remove_failed_message(std::string_view output);
