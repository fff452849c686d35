// The app window's browser as the program sees it under Wine (tests/rig/browser_shim.mjs).
//
// Wine lists no Linux process and no window of a Linux program to a Windows program, so the
// program could neither find, show, close nor end Debian's Chromium. Installed as the browser
// (msedge.exe), this stands for it: it starts the Linux browser shim named in the file
// "browser-shim.txt" beside it (a Windows path; Wine runs a Linux executable that
// CreateProcessW names) with its own arguments, and then lives as long as that browser should.
// Its process carries the profile folder on its command line, and its window (class
// "Chrome_WidgetWin_1", title "Vantri Support", out of sight) is the one the program finds,
// shows and closes.
//
// The shim watches this process and ends the real browser when it ends, closed or ended by the
// program; WM_CLOSE first leaves the file "vts-window-closed" in the profile folder, so the shim
// can tell a close from a kill. (Wine gives a Linux program no pipe of ours as its standard
// input, so the process itself is the signal.)
#include <windows.h>
#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The marker of a close, in the profile folder; empty without a profile folder.
std::wstring CLOSED_MARKER;

// The Windows path of the Linux shim, from the file beside this program.
std::wstring shim_path() {
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self, n);
  dir.resize(dir.find_last_of(L'\\') + 1);
  std::ifstream file(std::filesystem::path(dir + L"browser-shim.txt"), std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string path = text.str();
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  const int len = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(len, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), len);
  return wide;
}

// This program's arguments as they were given (everything after its own name).
std::wstring own_arguments() {
  const wchar_t* line = GetCommandLineW();
  bool quoted = false;
  for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
    if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

// The profile folder named by --user-data-dir= among the arguments; empty when none.
std::wstring profile_folder() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  const std::wstring option = L"--user-data-dir=";
  for (int i = 1; argv && i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg.rfind(option, 0) == 0) return arg.substr(option.size());
  }
  return {};
}

bool start_shim() {
  const std::wstring shim = shim_path();
  std::wstring line = L"\"" + shim + L"\" " + own_arguments();
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  const BOOL ok = CreateProcessW(shim.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  if (pi.hThread) CloseHandle(pi.hThread);
  return ok;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    if (!CLOSED_MARKER.empty()) {
      const HANDLE marker = CreateFileW(CLOSED_MARKER.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::wstring profile = profile_folder();
  if (!profile.empty()) {
    CLOSED_MARKER = profile + L"\\vts-window-closed";
    DeleteFileW(CLOSED_MARKER.c_str());
  }
  if (!start_shim()) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = L"Chrome_WidgetWin_1";
  RegisterClassW(&wc);
  // Out of sight: the real window is Chromium's own.
  const HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"Vantri Support", WS_POPUP, -32000, -32000, 1, 1,
                                      nullptr, nullptr, instance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
