// vts-tray-quit.exe FOLDER
//
// Quits a program under test from its tray menu, as a user does: finds the tray window of the
// program that runs from FOLDER (several tests may run programs at once), opens its menu as a
// right click on the icon does, and clicks the menu's last entry ("Salir de ..."). Exit code 0
// once the entry was clicked, 1 when no tray window or no menu appeared within 20 s.
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "test_support/synthetic_click.h"

namespace {

// Messages and identifiers of the program's tray window.
constexpr UINT TRAY_ICON_MESSAGE = WM_APP + 1;
constexpr UINT TRAY_ICON_ID = 1;

std::wstring lower(std::wstring text) {
  CharLowerBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// True when the window belongs to a process whose executable lies under the folder.
bool from_folder(HWND window, const std::wstring& folder) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  wchar_t image[MAX_PATH];
  DWORD size = MAX_PATH;
  const bool got = QueryFullProcessImageNameW(process, 0, image, &size);
  CloseHandle(process);
  return got && lower(std::wstring(image, size)).rfind(folder, 0) == 0;
}

template <class Test>
HWND find_window(const wchar_t* class_name, Test test) {
  for (int i = 0; i < 200; ++i) {
    HWND w = nullptr;
    while ((w = FindWindowExW(nullptr, w, class_name, nullptr))) {
      if (test(w)) return w;
    }
    Sleep(100);
  }
  return nullptr;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc != 2) return 2;
  std::wstring folder = lower(argv[1]);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';

  const HWND tray = find_window(L"VantriSupportTray", [&](HWND w) { return from_folder(w, folder); });
  if (!tray) return 1;
  DWORD tray_pid = 0;
  GetWindowThreadProcessId(tray, &tray_pid);
  PostMessageW(tray, TRAY_ICON_MESSAGE, TRAY_ICON_ID, WM_RBUTTONUP);

  const HWND popup = find_window(L"#32768", [&](HWND w) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    return pid == tray_pid && IsWindowVisible(w);
  });
  if (!popup) return 1;
  Sleep(200);  // the menu lays itself out before it takes clicks
  RECT r{};
  GetWindowRect(popup, &r);
  // The quit entry is the last one: just above the menu's lower border.
  click_at({(r.left + r.right) / 2, r.bottom - 8});
  return 0;
}
