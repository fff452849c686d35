// vts-hold.exe MILLISECONDS FILE
//
// Holds FILE open the way a program using it would (read access, others may read but neither
// write, rename nor delete it), prints "held" once it has it, and lets go after MILLISECONDS or
// when it is ended. Exit code 0, or 1 when the file could not be opened.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) {
    std::fprintf(stderr, "usage: vts-hold MILLISECONDS FILE\n");
    return 2;
  }
  const HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::printf("held\n");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(_wtoi(argv[1])));
  CloseHandle(file);
  return 0;
}
