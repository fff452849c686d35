/*
 * Turns a program path and UTF-8 arguments into one quoted wide command line and hands it to
 * CreateProcessW inside the start gate.
 */
#include "process_start.h"

#include <windows.h>

#include "program_start_gate.h"
#include "text.h"
#include "wide.h"

ProcessStart start_process(const fs::path& program, const std::vector<std::string>& args,
                           std::uint32_t creation_flags, const fs::path* folder) {
  std::wstring command_line = to_wide(quote_windows_arg(path_to_utf8(program)));
  if (!args.empty()) command_line += L" " + to_wide(join_windows_args(args));
  // Kept in a variable so that the text outlives the CreateProcessW call that takes its c_str().
  const std::wstring folder_text = folder ? folder->wstring() : std::wstring();
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  const auto start = program_start_gate().enter();
  if (!CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, FALSE,
                      creation_flags, nullptr, folder ? folder_text.c_str() : nullptr, &si, &pi)) {
    return {GetLastError()};
  }
  return {0, static_cast<std::uint32_t>(pi.dwProcessId), pi.hProcess, pi.hThread};
}
