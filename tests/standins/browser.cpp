// Stand-in for a Chromium-family browser. Tests copy it to a browser's install path under the
// browser's file name (msedge.exe, chrome.exe, ...) or register it under App Paths.
//
// It opens one top-level window like a browser's app window: class "Chrome_WidgetWin_1",
// title "Vantri Support", a taskbar button (WS_EX_APPWINDOW), and runs until that window is
// closed or the process is ended.
// When VTS_STANDIN_DIR names a folder, each start appends one JSON line to
// <dir>\browser.calls.jsonl: {"exe": own path, "pid": process ID, "args": [...]}
// and follows <dir>\browser.reply.json when present:
//   {"window": "normal" | "minimized" | "none", "delay_ms": n, "title": text}
// ("none": no window at all, like a browser left hanging; "delay_ms": the window comes late).
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "standin_text.h"

namespace {

nlohmann::json read_reply(const std::wstring& dir) {
  std::ifstream file(std::filesystem::path(dir + L"\\browser.reply.json"), std::ios::binary);
  if (!file) return nlohmann::json::object();
  std::stringstream text;
  text << file.rdbuf();
  auto reply = nlohmann::json::parse(text.str(), nullptr, false);
  return reply.is_object() ? reply : nlohmann::json::object();
}

void record_start(const std::wstring& dir) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  nlohmann::json call;
  call["exe"] = utf8(self);
  call["pid"] = GetCurrentProcessId();
  call["args"] = nlohmann::json::array();
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) call["args"].push_back(utf8(argv[i]));
  std::ofstream log(std::filesystem::path(dir + L"\\browser.calls.jsonl"), std::ios::app | std::ios::binary);
  log << call.dump() << "\n";
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int main() {
  // It may outlive the test that started it: it must not hold the test's output open (the
  // reader of that output would wait for it).
  for (const DWORD std_handle : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE h = GetStdHandle(std_handle);
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  const std::wstring dir = env(L"VTS_STANDIN_DIR");
  nlohmann::json reply = nlohmann::json::object();
  if (!dir.empty()) {
    record_start(dir);
    reply = read_reply(dir);
  }
  const std::string mode = reply.value("window", "normal");
  if (mode == "none") {
    Sleep(INFINITE);
    return 0;
  }
  Sleep(reply.value("delay_ms", 0));

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"Chrome_WidgetWin_1";
  RegisterClassW(&wc);
  const std::wstring title = wide(reply.value("title", "Vantri Support"));
  const HWND window = CreateWindowExW(WS_EX_APPWINDOW, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 480,
                                      320, nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, mode == "minimized" ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
