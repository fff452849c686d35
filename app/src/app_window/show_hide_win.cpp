#include "app_window/show_hide.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "app_window/open_app_window.h"

void hide_app_window() {
  if (HWND window = find_app_window()) ShowWindow(window, SW_HIDE);
}

bool is_app_window_visible() {
  HWND window = find_app_window();
  return window && IsWindowVisible(window) && !IsIconic(window);
}

void open_app_window_hidden() {
  open_app_window();
  // The browser may take a while to show the window; it is hidden as soon as it is there.
  for (int attempt = 0; attempt < 80; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (HWND window = find_app_window()) {
      ShowWindow(window, SW_HIDE);
      return;
    }
  }
}
