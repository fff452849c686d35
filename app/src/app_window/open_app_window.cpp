#include "app_window/open_app_window.h"

#include <windows.h>

#include <mutex>
#include <optional>
#include <thread>

#include "app_window/app_window_args.h"
#include "app_window/capture_source.h"
#include "appwin/browsers.h"
#include "sys/command.h"
#include "sys/shell.h"
#include "sys/text.h"
#include "sys/wide.h"
#include "win/processes.h"

namespace {

using Clock = std::chrono::steady_clock;

// Held for the whole of every launch; also guards the two values below.
std::mutex APP_WINDOW_LOCK;
std::optional<Clock::time_point> LAST_WINDOW_LAUNCH;
LaunchWait LAUNCH_WAIT;

void focus_window(HWND window) {
  ShowWindow(window, SW_SHOW);
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  SetForegroundWindow(window);
}

// A launch within the guard time: its window may still be on its way.
bool launch_under_way() {
  return LAST_WINDOW_LAUNCH && Clock::now() - *LAST_WINDOW_LAUNCH < LAUNCH_WAIT.guard;
}

}  // namespace

void open_app_window() {
  std::lock_guard<std::mutex> lock(APP_WINDOW_LOCK);
  if (HWND window = find_app_window()) {
    focus_window(window);
    return;
  }
  if (launch_under_way()) {
    for (int i = 0; i < LAUNCH_WAIT.polls; ++i) {
      std::this_thread::sleep_for(LAUNCH_WAIT.poll);
      if (HWND window = find_app_window()) {
        focus_window(window);
        return;
      }
    }
  }
  // A browser of this profile without the window (hung, or closing) would take the new start
  // over and show nothing: it goes first.
  if (const auto browser = find_browser()) {
    for (const std::uint32_t pid : browser_pids_for_profile(browser_profile_dir(browser->exe))) {
      kill_process(pid);
    }
  }
  LAST_WINDOW_LAUNCH = Clock::now();
  const std::string url = APP_URL.get();
  const auto browser = find_browser();
  if (!browser) {
    shell_open(url);
    return;
  }
  const auto args = app_window_arguments(url, path_to_utf8(browser_profile_dir(browser->exe)),
                                         capture_source_name(1));
  if (!start_program(browser->path, args)) shell_open(url);
}

void set_launch_wait(const LaunchWait& wait) {
  std::lock_guard<std::mutex> lock(APP_WINDOW_LOCK);
  LAUNCH_WAIT = wait;
}

void forget_last_launch() {
  std::lock_guard<std::mutex> lock(APP_WINDOW_LOCK);
  LAST_WINDOW_LAUNCH.reset();
}
