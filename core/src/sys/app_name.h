// The program's display name, shared by the system library (logon task) and the program.
#pragma once
#include <string_view>

// Display name: window-title prefix, tray, message-box captions, task and shortcut names.
inline constexpr std::string_view APP_NAME = "Vantri Support";

// The program's file name, in its install folder and in update packages.
inline constexpr std::string_view PROGRAM_FILE = "VantriSupport.exe";
