#include "shell.h"

#include <windows.h>
#include <shellapi.h>

#include <chrono>

#include "folders.h"
#include "program_start_gate.h"
#include "text.h"
#include "wide.h"

bool shell_open(const std::string& target) {
  const auto start = program_start_gate().enter();
  const HINSTANCE r =
      ShellExecuteW(nullptr, L"open", to_wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

void message_box(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

std::string elevation_parameters(const std::vector<std::string>& args) {
  return join_windows_args(args, /*always_quote=*/true);
}

bool relaunch_elevated(const std::vector<std::string>& args) {
  const std::wstring file = exe_path().wstring();
  const std::wstring params = to_wide(elevation_parameters(args));
  const std::wstring folder = exe_dir().wstring();
  const auto start = program_start_gate().enter();
  const HINSTANCE r = ShellExecuteW(nullptr, L"runas", file.c_str(), params.c_str(), folder.c_str(),
                                    SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(r) > 32;
}

bool kill_process(std::uint32_t pid) {
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h) return false;
  // Asked first: Wine's TerminateProcess succeeds on a process that has already ended.
  const bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  const bool ended = running && TerminateProcess(h, 0) != FALSE;
  CloseHandle(h);
  return ended;
}

void end_process(unsigned code) {
  // No thread may be ended inside a start (program_start_gate.h); a start that has not
  // finished within the limit is hung, and the process ends anyway.
  program_start_gate().close_for_good(std::chrono::seconds(15));
  ExitProcess(code);
}
