// What the uninstall mode deletes, and the script that deletes it once the program has ended.
// The mode runs elevated and the script deletes whole folders: only what is provably the
// program's own goes into the plan.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/file_io.h"

// Where a copy installed by the installer lives.
inline constexpr std::string_view FIXED_INSTALL_FOLDER = "C:\\VantriSupport";

// The program's files in a folder that is not named like the program, and in one that is.
inline constexpr std::array<std::string_view, 3> UNINSTALL_FILES_SHORT = {
    "VantriSupport.exe", "VantriSupport.old.exe", "Desinstalar Vantri Support.bat"};
inline constexpr std::array<std::string_view, 11> UNINSTALL_FILES_FULL = {
    "VantriSupport.exe", "VantriSupport.old.exe", "version.txt", "CHANGELOG.md",
    "CHANGELOG_en.md", "LEEME.md", "Instalar.bat", "Desinstalar Vantri Support.bat",
    "manual\\manual_es.md", "manual\\manual_en.md", "scripts\\accesos.ps1"};

// Each list in the order its entries were added.
struct UninstallPlan {
  std::vector<fs::path> program_folders;  // folders that hold (or held) the program
  std::vector<fs::path> files;            // "del /f /q"
  std::vector<fs::path> trees;            // "rmdir /s /q"
  std::vector<fs::path> empty_folders;    // "rmdir": only when they end up empty
};

struct UninstallPlaces {
  std::optional<fs::path> exe_folder;     // the running executable's folder, when known
  fs::path fixed_install_folder;          // FIXED_INSTALL_FOLDER (tests give their own)
  std::optional<fs::path> local_app_data;  // LOCALAPPDATA when set and not blank
  fs::path data_dir;                       // the data folder this run chose
};

// The plan, from what exists on the disk now:
// - program folders: the executable's folder, then the fixed install folder when it holds the
//   program or a `data` folder (listed once: the uninstall removes the logon task and the
//   shortcuts that an installed copy relies on, so a copy there goes too);
// - the data root: LOCALAPPDATA\VantriSupport as a tree, or else the data folder;
// - in each program folder, the program's files by name (the long list only in a folder named
//   like the program) and its `data` folder when it holds the settings file (or, in a folder
//   named like the program, the identity file); then, in a folder named like the program, its
//   `manual` and `scripts` folders and itself, removed only if they end up empty.
// A data folder goes as a whole only when everything in it is the program's; otherwise only
// the program's own entries in it go, and the folder itself only if it ends up empty.
UninstallPlan plan_uninstall(const UninstallPlaces& places);

// True for the names of the files and folders the program itself makes in its data folder
// (letter case ignored).
bool is_program_data_name(std::string_view name);

// The system tools the script runs, by their full paths.
struct ScriptTools {
  fs::path chcp, tasklist, find, ping, cmd;
};

// The clean-up script's text (UTF-8, CR LF): waits for process `pid` to end (at most about a
// minute), then runs the plan's deletions twice and deletes itself. In every path a double
// quote is dropped and "%" doubled, so no path can end its quotes or expand a variable.
// A script that lies in a folder made for it alone (`own_folder`) has that folder removed too:
// the line of its self-delete starts a second cmd, minimised, that waits about two seconds and
// removes the folder. The folder cannot go while the script's own cmd still runs: a cmd may
// hold the script open until it ends (Wine's does), so the deleted file lasts until then.
std::string cleanup_script(const UninstallPlan& plan, std::uint32_t pid, const ScriptTools& tools,
                           const std::optional<fs::path>& own_folder = std::nullopt);

// "vantrisupport_desinstalar_<pid>.cmd"
std::string cleanup_script_name(std::uint32_t pid);

// The one-line report: task text, shortcut count text, numbers of files and trees, and a
// suffix when the script could not be written.
std::string uninstall_report(std::string_view task, std::string_view shortcuts, const UninstallPlan& plan,
                             bool script_written);

// The report, then one line per planned deletion, as "--si" prints them (each ends in "\n").
std::string uninstall_quiet_output(const std::string& report, const UninstallPlan& plan);

// The shortcut count from PowerShell's answer: its output trimmed when that is a number, else
// "0" (PowerShell missing, or an error text in place of the count).
std::string shortcut_count_text(std::int32_t exit_code, std::string_view output);
