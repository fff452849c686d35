/*
 * Starts child processes, either hidden with their output collected or left running on their own.
 * The PowerShell and schtasks helpers resolve the tool's full path and hand it to run_hidden,
 * which makes three pipes, starts the child inside the start gate, closes its copies of the
 * child's ends, drains both streams and only then waits for the exit code. start_child goes
 * through start_process instead and passes the handles to a StartedProgram.
 */
#include "command.h"

#include <windows.h>

#include <thread>

#include "error_line.h"
#include "process_start.h"
#include "program_start_gate.h"
#include "text.h"
#include "wide.h"

namespace {

// Closes its handle at the end of the scope, so the early returns of run_hidden release the pipes
// made so far. close() resets the handle to null, which allows closing early without the
// destructor closing it again. Copying is disabled because two owners would close one handle
// twice.
struct OwnedHandle {
  HANDLE h = nullptr;
  OwnedHandle() = default;
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { close(); }
  void close() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
    h = nullptr;
  }
};

// Blocks until the pipe reports its end, which happens once every write handle to it is closed, in
// this process and in the child.
std::string read_all(HANDLE pipe) {
  std::string out;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  return out;
}

CommandOutput start_failure(DWORD code) {
  CommandOutput r;
  r.code = -1;
  r.output = IoStatus::from_code(code).text();
  return r;
}

}  // namespace

fs::path system_tool_path(std::string_view relative) {
  wchar_t buf[MAX_PATH];
  // The call returns 0 on failure and the needed size, above MAX_PATH, when the buffer is too
  // small; either case takes the fixed path.
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  const fs::path system = (n > 0 && n < MAX_PATH) ? fs::path(std::wstring(buf, n))
                                                   : fs::path(L"C:\\Windows\\System32");
  return system / path_from_utf8(relative);
}

CommandOutput run_hidden(const fs::path& program, const std::vector<std::string>& args) {
  OwnedHandle out_read, out_write, err_read, err_write, in_read, in_write;
  if (!CreatePipe(&out_read.h, &out_write.h, nullptr, 0) ||
      !CreatePipe(&err_read.h, &err_write.h, nullptr, 0) ||
      !CreatePipe(&in_read.h, &in_write.h, nullptr, 0)) {
    return start_failure(GetLastError());
  }
  in_write.close();  // standard input is empty: the child reads end-of-file at once

  std::wstring command_line = program.wstring();
  // The program comes first on the command line, as the child's argument 0, and is quoted so that
  // spaces in its path do not split it.
  command_line = to_wide(quote_windows_arg(from_wide(command_line)));
  if (!args.empty()) command_line += L" " + to_wide(join_windows_args(args));

  PROCESS_INFORMATION pi{};
  {
    // Child ends of the pipes are made inheritable only inside the gate, so a child started by
    // another thread at the same time never inherits (and holds open) a pipe that is not its own.
    const auto start = program_start_gate().enter();
    // CreatePipe with null attributes makes handles that are not inheritable, so the ends kept by
    // this process never reach the child.
    HANDLE inherit[] = {in_read.h, out_write.h, err_write.h};
    for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    si.hStdInput = in_read.h;
    si.hStdOutput = out_write.h;
    si.hStdError = err_write.h;
    // TRUE hands over whatever handles are inheritable at this moment, hence the gate. The command
    // line is passed through data() because CreateProcessW may write into that buffer.
    const BOOL started =
        CreateProcessW(program.wstring().c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
    // Read the error at once: the SetHandleInformation calls below could overwrite it.
    const DWORD error = started ? 0 : GetLastError();
    for (HANDLE h : inherit) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    if (!started) return start_failure(error);
  }
  // Our copies of the child's ends must go, or the reads below never see end-of-file.
  out_write.close();
  err_write.close();
  in_read.close();

  std::string err_bytes;
  std::thread err_reader([&] { err_bytes = read_all(err_read.h); });
  std::string out_bytes = read_all(out_read.h);
  // The thread writes err_bytes, so it must have ended before that string is used.
  err_reader.join();

  // A child can close its streams before it ends; without this wait the exit code could still read
  // as STILL_ACTIVE (259).
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD exit_code = 0;
  GetExitCodeProcess(pi.hProcess, &exit_code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);

  CommandOutput r;
  // Codes above 0x7FFFFFFF become negative: 0xC0000005 gives -1073741819.
  r.code = static_cast<std::int32_t>(exit_code);
  // Each stream is repaired by itself, so a character cut off at the end of one cannot merge with
  // the first bytes of the other.
  r.output = utf8_replace_invalid(out_bytes) + utf8_replace_invalid(err_bytes);
  return r;
}

StartedProgram::~StartedProgram() {
  if (thread_) CloseHandle(thread_);
  if (process_) CloseHandle(process_);
}

bool StartedProgram::terminate(std::uint32_t exit_code) {
  return process_ && TerminateProcess(process_, exit_code);
}

Result<std::unique_ptr<StartedProgram>> start_child(const fs::path& program,
                                                    const std::vector<std::string>& args) {
  using Started = Result<std::unique_ptr<StartedProgram>>;
  const ProcessStart started = start_process(program, args, 0, nullptr);
  if (started.error != 0) return Started::fail(system_error_line(started.error));
  return Started::ok(std::make_unique<StartedProgram>(started.pid, started.process, started.thread));
}

bool start_program(const fs::path& program, const std::vector<std::string>& args) {
  // The temporary result is destroyed here, which closes the handles while the process runs on.
  return start_child(program, args).value.has_value();
}

CommandOutput run_powershell(const std::string& first, const std::string& second) {
  return run_hidden(system_tool_path("WindowsPowerShell\\v1.0\\powershell.exe"),
                    {"-NoProfile", "-ExecutionPolicy", "Bypass", first, second});
}

CommandOutput run_schtasks(const std::vector<std::string>& args) {
  return run_hidden(system_tool_path("schtasks.exe"), args);
}
