#include <windows.h>

#include <chrono>
#include <thread>

#include "app_window/open_app_window.h"
#include "base/log.h"
#include "capture/capture_window.h"
#include "display/resolution.h"
#include "input/inject.h"
#include "main/exit.h"
#include "main/single_instance.h"
#include "session/session_registry.h"
#include "sys/shell.h"
#include "tray/tray.h"

void exit_app(bool close_window) {
  log_line("Saliendo");
  // The keys are copied under the registry's lock; each session_end takes it again itself.
  for (const std::string& key : session_keys()) session_end(key);
  release_all_input();
  restore_resolution();
  stop_capture();
  remove_instance_file_of(GetCurrentProcessId());
  if (close_window) {
    // Posted, not sent: a browser busy elsewhere must not hold the exit up.
    if (const HWND window = find_app_window()) PostMessageW(window, WM_CLOSE, 0, 0);
  }
  tray_close();
  // Lets the tray's removal and the last answers of the local server get out.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  end_process(0);
}

void exit_app_keep_window() { exit_app(false); }
void exit_app_close_window() { exit_app(true); }
