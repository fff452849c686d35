// vts-held-input.exe: prints which mouse buttons Windows holds down as one line of JSON,
// {"left": bool, "middle": bool, "right": bool}, for tests of injected input and its release.
// Under Wine the held state is kept by the wineserver, so any program of the prefix sees it.
#include <windows.h>

#include <cstdio>

namespace {

const char* held(int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) ? "true" : "false"; }

}  // namespace

int main() {
  std::printf("{\"left\":%s,\"middle\":%s,\"right\":%s}\n", held(VK_LBUTTON), held(VK_MBUTTON),
              held(VK_RBUTTON));
  return 0;
}
