// The uninstall mode: asks, ends the program's processes and windows, undoes what the program
// set up outside its folders, and leaves the deletion of its files to a script that runs once
// this process has ended. One named step per function, in the order they run.
#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include "appwin/browsers.h"
#include "base/random.h"
#include "display/resolution.h"
#include "main/elevation.h"
#include "main/modes.h"
#include "main/uninstall_plan.h"
#include "sys/app_name.h"
#include "sys/autostart.h"
#include "sys/command.h"
#include "sys/folder_tree.h"
#include "sys/folders.h"
#include "sys/hex.h"
#include "sys/process_control.h"
#include "sys/shell.h"
#include "sys/wide.h"
#include "win/processes.h"

namespace {

constexpr std::string_view CAPTION = "Desinstalar Vantri Support";

constexpr std::string_view CONFIRMATION =
    "¿Desinstalar Vantri Support de esta PC?\n\n"
    "Se borra: tu ID, tus ajustes, tus conexiones recientes, el historial y el registro, los "
    "accesos directos, el inicio con Windows y los archivos de Vantri Support de su carpeta.\n\n"
    "NO se toca: Microsoft Edge ni las otras apps de la suite Vantri.\n\n"
    "Si alguien te está dando soporte o estás en una llamada, se corta.";

constexpr std::string_view DONE =
    "Vantri Support se desinstaló. Sus archivos terminan de borrarse en unos segundos.\n\n"
    "Gracias por usar la suite Vantri.";

constexpr std::string_view NOT_DELETED =
    "Vantri Support se cerró y se quitaron sus accesos directos, pero no se pudieron borrar sus "
    "archivos: bórralos a mano (la carpeta de VantriSupport.exe y %LOCALAPPDATA%\\VantriSupport).";

// Removes "Vantri Support.lnk" from the user's and the common desktop and Start-menu folders
// when it points to a VantriSupport.exe, and prints how many it removed.
constexpr std::string_view SHORTCUT_REMOVAL_SCRIPT =
    "$w = New-Object -ComObject WScript.Shell; $n = 0; $dirs = @([Environment]::GetFolderPath('Desktop'), "
    "[Environment]::GetFolderPath('Programs'), [Environment]::GetFolderPath('CommonDesktopDirectory'), "
    "[Environment]::GetFolderPath('CommonPrograms')); foreach ($d in $dirs) { if (-not $d) { continue }; "
    "$l = Join-Path $d 'Vantri Support.lnk'; if (Test-Path -LiteralPath $l) { try { $t = "
    "$w.CreateShortcut($l).TargetPath } catch { $t = '' }; if ($t -like '*\\VantriSupport.exe') { "
    "Remove-Item -LiteralPath $l -Force -ErrorAction SilentlyContinue; $n++ } } }; Write-Output $n";

bool confirmed() {
  const int answer = MessageBoxW(nullptr, to_wide(CONFIRMATION).c_str(), to_wide(CAPTION).c_str(),
                                 MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
  return answer == IDYES;
}

void end_other_copies() {
  const std::uint32_t self = GetCurrentProcessId();
  for (const ProcessEntry& process : list_processes()) {
    if (process.pid != self && same_entry_name(path_from_utf8(process.exe), path_from_utf8(PROGRAM_FILE))) {
      kill_process(process.pid);
    }
  }
}

void end_browser_windows() {
  const std::optional<BrowserInfo> browser = find_browser();
  if (!browser) return;
  for (const fs::path& profile : {browser_profile_dir(browser->exe), data_dir() / "captura"}) {
    for (const std::uint32_t pid : browser_pids_for_profile(profile)) kill_process(pid);
  }
}

std::string remove_logon_task() {
  const Json answer = autostart_remove();
  const bool ok = answer.is_object() && answer.contains("ok") && answer["ok"] == true;
  return ok ? "quitada" : "no se pudo";
}

std::string remove_shortcuts() {
  const CommandOutput out = run_powershell("-Command", std::string(SHORTCUT_REMOVAL_SCRIPT));
  return shortcut_count_text(out.code, out.output);
}

UninstallPlan plan_for_this_copy() {
  UninstallPlaces places;
  if (!exe_path().empty()) places.exe_folder = exe_dir();
  places.fixed_install_folder = path_from_utf8(FIXED_INSTALL_FOLDER);
  const std::optional<std::string> local = get_env("LOCALAPPDATA");
  if (local && local->find_first_not_of(" \t\r\n") != std::string::npos) places.local_app_data = path_from_utf8(*local);
  places.data_dir = data_dir();
  return plan_uninstall(places);
}

fs::path temporary_folder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  return n > 0 && n <= MAX_PATH ? fs::path(std::wstring(buffer, n)) : fs::path();
}

// The Windows folder's Temp, the one every session shares (never a per-user Windows folder).
fs::path windows_temp_folder() {
  wchar_t buffer[MAX_PATH];
  const UINT n = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
  return n > 0 && n < MAX_PATH ? fs::path(std::wstring(buffer, n)) / L"Temp" : fs::path();
}

// Owned by the administrators, and only SYSTEM and the administrators may open it or what is
// made in it: no inherited entry lets other users, or the user's own unelevated processes, in.
constexpr wchar_t ADMINS_ONLY[] = L"O:BAD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";

// Makes a folder that did not exist, with the security above; false when it cannot.
bool make_admins_only_folder(const fs::path& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(ADMINS_ONLY, SDDL_REVISION_1, &descriptor, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
  const bool made = CreateDirectoryW(folder.c_str(), &security) != 0;
  LocalFree(descriptor);
  return made;
}

// Where the script goes. It runs with this process's rights once this process has ended: an
// elevated one must lie where no unelevated process of the user can rewrite it before cmd
// reads it, so it gets a new folder of its own, named at random, under the Windows folder's
// Temp (and no script at all when that fails). An unelevated one stays in the user's TEMP.
struct ScriptPlace {
  fs::path folder;
  bool own = false;  // made for the script alone, removed by it at its end
};

std::optional<ScriptPlace> script_place(bool elevated) {
  if (!elevated) {
    const fs::path temp = temporary_folder();
    if (temp.empty()) return std::nullopt;
    return ScriptPlace{temp, false};
  }
  const fs::path windows_temp = windows_temp_folder();
  if (windows_temp.empty()) return std::nullopt;
  const fs::path folder = windows_temp / path_from_utf8("vantrisupport_desinstalar_" + hex_encode(random_bytes(8)));
  if (!make_admins_only_folder(folder)) return std::nullopt;
  return ScriptPlace{folder, true};
}

// The script as a new file: in a folder of its own nothing may be there before it.
bool write_script(const fs::path& script, const std::string& text, bool own_folder) {
  if (!own_folder) return write_file(script, text).ok();
  Result<NewFile> file = NewFile::create(script);
  return file && file.value->write(text).ok() && file.value->close().ok();
}

// Writes the script and starts it minimised through cmd, not waited for; false when the
// script could not be written.
bool start_cleanup_script(const UninstallPlan& plan, bool elevated) {
  const std::optional<ScriptPlace> place = script_place(elevated);
  if (!place) return false;
  const std::uint32_t pid = GetCurrentProcessId();
  const ScriptTools tools{system_tool_path("chcp.com"), system_tool_path("tasklist.exe"),
                          system_tool_path("find.exe"), system_tool_path("PING.EXE"), system_tool_path("cmd.exe")};
  const fs::path script = place->folder / cleanup_script_name(pid);
  const std::optional<fs::path> own_folder = place->own ? std::optional(place->folder) : std::nullopt;
  if (!write_script(script, cleanup_script(plan, pid, tools, own_folder), place->own)) {
    if (place->own) (void)remove_tree(place->folder);
    return false;
  }
  // "" is start's window title: without it, start would take the quoted script path for one.
  (void)start_detached_program(system_tool_path("cmd.exe"), {"/c", "start", "", "/min", path_to_utf8(script)},
                               place->folder);
  return true;
}

void write_standard_output(const std::string& text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void run_uninstall(const Args& args) {
  const bool quiet = has_option(args, "--si");
  const bool elevated = IsUserAnAdmin() != FALSE;
  if (!elevated && !has_option(args, "--no-elevate")) {
    // Whatever the prompt's answer, this process ends here; a refusal changes nothing.
    relaunch_elevated(elevated_restart_args(args));
    return;
  }
  if (!quiet && !confirmed()) return;

  end_other_copies();
  end_browser_windows();
  Sleep(800);
  restore_resolution();
  const std::string task = remove_logon_task();
  const std::string shortcuts = remove_shortcuts();
  const UninstallPlan plan = plan_for_this_copy();
  const bool script_written = start_cleanup_script(plan, elevated);

  const std::string report = uninstall_report(task, shortcuts, plan, script_written);
  if (quiet) {
    write_standard_output(uninstall_quiet_output(report, plan));
  } else {
    message_box(std::string(script_written ? DONE : NOT_DELETED), std::string(CAPTION));
  }
}
