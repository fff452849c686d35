/*
 * Looks up the app window anew whenever it hides or tests it, keeping no handle between calls, so
 * a missing window makes hiding do nothing and the test false; autostart answers are Json whose
 * fields are type-checked before use.
 */
#include "main/tray_callbacks.h"

#include <windows.h>

#include <chrono>
#include <thread>

#include "main/open_app_window.h"
#include "sys/autostart.h"

void tray_show_window() { open_app_window(); }

void hide_app_window() {
  if (HWND window = find_app_window()) ShowWindow(window, SW_HIDE);
}

bool is_app_window_visible() {
  HWND window = find_app_window();
  return window && IsWindowVisible(window) && !IsIconic(window);
}

bool autostart_enabled() {
  const Json status = autostart_status();
  const auto enabled = status.find("enabled");
  return enabled != status.end() && enabled->is_boolean() && enabled->get<bool>();
}

std::string tray_set_autostart(bool on) {
  const Json result = autostart_set(on);
  const auto msg = result.find("msg");
  return msg != result.end() && msg->is_string() ? msg->get<std::string>() : std::string();
}

void open_app_window_thread() { open_app_window(); }

void open_app_window_hidden_thread() {
  open_app_window();
  // The browser may take a while to show the window; it is hidden as soon as it is there.
  for (int attempt = 0; attempt < 80; ++attempt) {
    // With 80 tries of 250 ms the window has about 20 seconds to appear; after that the thread
    // ends without hiding it.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (HWND window = find_app_window()) {
      ShowWindow(window, SW_HIDE);
      return;
    }
  }
}
