// The Chromium-family browsers the program runs in, where they are installed, and the private
// profile folder of the app window.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/file_io.h"

// The browser found: its executable and that executable's file name (one of BROWSERS).
struct BrowserInfo {
  fs::path path;
  std::string exe;
};

struct BrowserKind {
  std::string_view exe;     // file name, lower case
  std::string_view folder;  // install folder below each base folder
};

// In order of preference.
inline constexpr std::array<BrowserKind, 5> BROWSERS = {{
    {"msedge.exe", "Microsoft\\Edge\\Application"},
    {"chrome.exe", "Google\\Chrome\\Application"},
    {"brave.exe", "BraveSoftware\\Brave-Browser\\Application"},
    {"vivaldi.exe", "Vivaldi\\Application"},
    {"opera.exe", "Programs\\Opera"},
}};

// The environment variables naming the base folders, in order.
inline constexpr std::array<std::string_view, 3> BROWSER_BASE_FOLDERS = {
    "ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"};

// Where the registry says an executable lives (the App Paths key of that name).
enum class RegistryRoot { LocalMachine, CurrentUser };
using RegisteredPathReader = std::function<std::optional<std::string>(RegistryRoot, std::string_view exe)>;
using EnvironmentReader = std::function<std::optional<std::string>(std::string_view name)>;

struct BrowserCandidate {
  std::string path;
  std::string_view exe;
};

// Every place a browser may be, in the order they are tried: browser by browser, its path
// registered for the machine, then for the user, then each base folder that is set joined with
// its install folder and file name.
std::vector<BrowserCandidate> browser_candidates(const RegisteredPathReader& registered,
                                                 const EnvironmentReader& environment);

// A registered path as it is used: double quotes removed from both ends (spaces stay).
std::string strip_outer_double_quotes(std::string_view text);

// The first candidate that names an existing file (links followed; a folder does not count).
// Looked up afresh on every call. Windows only.
std::optional<BrowserInfo> find_browser();

// The app window's private profile folder for a browser's file name: "ventana" in the data
// folder for Microsoft Edge, else "ventana_" and the file name without ".exe". Only named,
// never created.
fs::path browser_profile_dir(std::string_view exe);
