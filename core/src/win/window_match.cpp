/*
 * Narrows windows by class, then title, then owning process; TRUE moves on to the next window.
 */
#include "window_match.h"

#include <algorithm>
#include <string_view>

BOOL CALLBACK match_app_window(HWND window, LPARAM lparam) {
  auto& search = *reinterpret_cast<AppWindowSearch*>(lparam);

  wchar_t class_name[64] = {};
  const int class_len = GetClassNameW(window, class_name, 64);
  // Searching back from position 0 tests only the start, so "Chrome_WidgetWin_1" passes.
  if (std::wstring_view(class_name, std::max(class_len, 0)).rfind(L"Chrome_WidgetWin", 0) != 0) return TRUE;

  wchar_t title[256] = {};
  const int title_len = GetWindowTextW(window, title, 256);
  if (std::wstring_view(title, std::max(title_len, 0)).rfind(search.title_prefix, 0) != 0) return TRUE;

  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  // An empty pid list matches no window.
  if (std::find(search.pids.begin(), search.pids.end(), pid) == search.pids.end()) return TRUE;

  search.found = window;
  return FALSE;
}
