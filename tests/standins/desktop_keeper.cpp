// Holds the rig's desktop open for the rig's whole life. Wine starts its desktop process
// (explorer.exe) when a program first needs the desktop, from that program, with its output
// and environment, and closes it a second after the last program on the desktop has ended; so
// without a program that stays, every test program that makes a window starts it afresh while
// the previous one may still be closing. wine-up starts this one with its output on /dev/null;
// wine-down ends it with the prefix's wineserver.
//   vts-desktop-keeper <file>   creates <file> once the desktop process runs, then stays
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  // The desktop window of this process's desktop: Wine starts the desktop process for it now.
  if (!GetDesktopWindow()) return 1;
  const HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
