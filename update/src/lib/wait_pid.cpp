#include <windows.h>

#include "lib/install.h"

void wait_for_pid(std::uint32_t pid) {
  if (pid == 0) return;
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return;
  WaitForSingleObject(h, 20000);
  CloseHandle(h);
}
