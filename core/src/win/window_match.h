// The test that tells the app window from every other top-level window.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// What a window search looks for, and what it found.
struct AppWindowSearch {
  std::wstring title_prefix;         // the title must begin with it, letter case included
  std::vector<std::uint32_t> pids;   // the window must belong to one of these processes
  HWND found = nullptr;
};

// The window-enumeration callback (lparam: an AppWindowSearch*). A browser window (class
// beginning "Chrome_WidgetWin") whose title begins with the prefix and whose process is in the
// list is stored in the search, and the enumeration stops.
BOOL CALLBACK match_app_window(HWND window, LPARAM search);
