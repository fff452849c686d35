// The app window launcher: shows the app window, starting the browser on the page when needed.
#pragma once
#include <chrono>

#include "appwin/app_window.h"  // find_app_window, APP_URL, APP_TITLE

// Brings the app window to the front, restoring it when minimised; when there is none, ends
// any leftover process of its profile and starts the browser on APP_URL (the shell's default
// handler when no browser is installed or it cannot start). One launch at a time: a call that
// comes within 12 s of the last launch first waits up to 12 s for that window, so callers run
// it on a thread of their own. The caller learns nothing of the outcome.
void open_app_window();

// How long a launch is trusted to bring up its window: a call within `guard` of the last
// launch looks for the window `polls` times, `poll` apart, before starting the browser again.
struct LaunchWait {
  std::chrono::milliseconds guard{12000};
  std::chrono::milliseconds poll{250};
  int polls = 48;
};

// For tests: other waits, and a launcher that has launched nothing yet.
void set_launch_wait(const LaunchWait& wait);
void forget_last_launch();
