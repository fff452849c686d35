#include <windows.h>

#include "process_control.h"
#include "program_start_gate.h"
#include "text.h"
#include "wide.h"

IoStatus start_detached_program(const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& folder) {
  std::wstring command_line = to_wide(quote_windows_arg(path_to_utf8(program)));
  if (!args.empty()) command_line += L" " + to_wide(join_windows_args(args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const auto start = program_start_gate().enter();
  if (!CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                      folder.wstring().c_str(), &si, &pi)) {
    return IoStatus::last_error();
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return IoStatus::success();
}

std::uint32_t current_process_id() { return GetCurrentProcessId(); }

bool wait_for_process_end(std::uint32_t pid, std::chrono::milliseconds limit) {
  const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return false;
  WaitForSingleObject(h, static_cast<DWORD>(limit.count()));
  CloseHandle(h);
  return true;
}
