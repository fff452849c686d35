// Recognising a browser process by the profile folder on its command line. Free of Windows
// calls.
#pragma once
#include <optional>
#include <string>
#include <string_view>

// The form in which profile folders are compared: double quotes removed from both ends, then
// backslashes from the end, forward slashes turned into backslashes, and lower case.
std::string normalize_profile_path(std::string_view text);

// The value of the first "--user-data-dir=" (any letter case) on a command line: up to the
// next double quote when it begins with one, else up to the next option (" --", or " \"--"
// for a quoted one) or the end, trimmed.
std::optional<std::string> user_data_dir_option(std::string_view command_line);

// True when a process's file name, in any letter case, is one of the browsers' file names.
bool is_browser_process_name(std::string_view exe);
