// vts-input-hook.exe [--mouse] [max-ms]: prints the input that Windows hands to low-level hooks,
// one line of JSON per event, so that a test sees what a program injected. Under Wine keys
// injected with SendInput never reach X windows, but these hooks see them.
//
//   {"ready":true}                                       once the hooks are in place
//   {"k":"kd"|"ku","vk":65,"sc":30,"injected":true}      a key down or up
//   {"k":"w","dy":-120,"dx":0,"injected":true}           a wheel turn (with --mouse)
//   {"k":"d"|"u","b":0,"injected":true}                  a button down or up (with --mouse)
//
// It ends when its standard input closes, or after max-ms (60000 when not given). The mouse
// hook only with --mouse: while it is in place Wine stops moving the X pointer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

DWORD MAIN_THREAD = 0;

const char* yes_no(bool b) { return b ? "true" : "false"; }

LRESULT CALLBACK on_key(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* key = reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    std::printf("{\"k\":\"%s\",\"vk\":%lu,\"sc\":%lu,\"injected\":%s}\n", down ? "kd" : "ku", key->vkCode,
                key->scanCode, yes_no(key->flags & LLKHF_INJECTED));
    std::fflush(stdout);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// The button of a mouse message and whether it went down, or -1 for other messages.
int button_of(WPARAM message, bool* down) {
  switch (message) {
    case WM_LBUTTONDOWN: *down = true; return 0;
    case WM_LBUTTONUP: *down = false; return 0;
    case WM_MBUTTONDOWN: *down = true; return 1;
    case WM_MBUTTONUP: *down = false; return 1;
    case WM_RBUTTONDOWN: *down = true; return 2;
    case WM_RBUTTONUP: *down = false; return 2;
    default: return -1;
  }
}

LRESULT CALLBACK on_mouse(int code, WPARAM message, LPARAM data) {
  if (code == HC_ACTION) {
    const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const char* injected = yes_no(mouse->flags & LLMHF_INJECTED);
    const int turn = static_cast<short>(HIWORD(mouse->mouseData));
    bool down = false;
    const int button = button_of(message, &down);
    if (message == WM_MOUSEWHEEL) {
      std::printf("{\"k\":\"w\",\"dy\":%d,\"dx\":0,\"injected\":%s}\n", turn, injected);
    } else if (message == WM_MOUSEHWHEEL) {
      std::printf("{\"k\":\"w\",\"dy\":0,\"dx\":%d,\"injected\":%s}\n", turn, injected);
    } else if (button >= 0) {
      std::printf("{\"k\":\"%s\",\"b\":%d,\"injected\":%s}\n", down ? "d" : "u", button, injected);
    }
    std::fflush(stdout);
  }
  return CallNextHookEx(nullptr, code, message, data);
}

// Ends the message loop once standard input closes.
DWORD WINAPI wait_for_input_end(void*) {
  char buffer[256];
  DWORD read = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read > 0) {
  }
  PostThreadMessageW(MAIN_THREAD, WM_QUIT, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool mouse = false;
  UINT max_ms = 60000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mouse") == 0) mouse = true;
    else max_ms = static_cast<UINT>(std::strtoul(argv[i], nullptr, 10));
  }
  MAIN_THREAD = GetCurrentThreadId();
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
  const HINSTANCE self = GetModuleHandleW(nullptr);
  HHOOK keys = SetWindowsHookExW(WH_KEYBOARD_LL, on_key, self, 0);
  HHOOK pointer = mouse ? SetWindowsHookExW(WH_MOUSE_LL, on_mouse, self, 0) : nullptr;
  if (!keys || (mouse && !pointer)) {
    std::printf("{\"ready\":false,\"error\":%lu}\n", GetLastError());
    return 1;
  }
  SetTimer(nullptr, 0, max_ms, nullptr);
  std::printf("{\"ready\":true}\n");
  std::fflush(stdout);
  CloseHandle(CreateThread(nullptr, 0, wait_for_input_end, nullptr, 0, nullptr));
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER) break;
    DispatchMessageW(&message);
  }
  UnhookWindowsHookEx(keys);
  if (pointer) UnhookWindowsHookEx(pointer);
  return 0;
}
