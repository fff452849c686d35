// vts-text-box.exe [max-ms]: a window with one text field that has the keyboard focus, for tests
// of text typed on this PC by a program. It prints one line of JSON per step:
//
//   {"ready":true}          once the window is in front and the field has the focus
//   {"text":"..."}          the field's whole text after every change (UTF-8)
//
// It ends when its standard input closes, or after max-ms (60000 when not given).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "standin_text.h"

namespace {

constexpr int FIELD_ID = 1;
HWND FIELD = nullptr;
DWORD MAIN_THREAD = 0;

void print_line(const nlohmann::json& line) {
  std::printf("%s\n", line.dump().c_str());
  std::fflush(stdout);
}

std::wstring field_text() {
  const int n = GetWindowTextLengthW(FIELD);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(FIELD, text.data(), n + 1)));
  return text;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == FIELD_ID && HIWORD(wparam) == EN_CHANGE) print_line({{"text", utf8(field_text())}});
      return 0;
    case WM_SIZE:
      if (FIELD) MoveWindow(FIELD, 0, 0, LOWORD(lparam), HIWORD(lparam), TRUE);
      return 0;
    case WM_SETFOCUS:
      if (FIELD) SetFocus(FIELD);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Ends the message loop once standard input closes (the test is done with the window).
DWORD WINAPI watch_input(void*) {
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  PostThreadMessageW(MAIN_THREAD, WM_QUIT, 0, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const DWORD max_ms = argc > 1 ? static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10)) : 60000;
  MAIN_THREAD = GetCurrentThreadId();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"VtsTextBox";
  RegisterClassW(&window_class);
  const HWND window = CreateWindowExW(0, L"VtsTextBox", L"vts-text-box", WS_OVERLAPPEDWINDOW, 40, 40, 480, 240,
                                      nullptr, nullptr, instance, nullptr);
  FIELD = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0, 0,
                          480, 240, window, reinterpret_cast<HMENU>(FIELD_ID), instance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  SetFocus(FIELD);
  print_line({{"ready", GetFocus() == FIELD}});
  CreateThread(nullptr, 0, watch_input, nullptr, 0, nullptr);
  SetTimer(nullptr, 0, max_ms, nullptr);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_TIMER && message.hwnd == nullptr) break;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
