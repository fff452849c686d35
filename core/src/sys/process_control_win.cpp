/*
 * Starts a program that outlives this one, keeping no handle to it, and waits for another process
 * by its id through a handle opened just for that wait.
 */
#include <windows.h>

#include "process_control.h"
#include "process_start.h"

IoStatus start_detached_program(const fs::path& program, const std::vector<std::string>& args,
                                const fs::path& folder) {
  const ProcessStart started =
      start_process(program, args, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, &folder);
  if (started.error != 0) return IoStatus::from_code(started.error);
  // Closing the handles does not end the new program; it only gives up this process's hold on it.
  CloseHandle(started.thread);
  CloseHandle(started.process);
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
