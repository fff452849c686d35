// What the window watcher decides on each look at the app window. Free of Windows calls.
#pragma once
#include <functional>

struct WindowWatch {
  bool seen = false;      // the window was visible at least once
  bool notified = false;  // the closing balloon was shown
};

// One look: `visible` is what the app window's callback answered; `window_exists` is asked
// only when a window seen before is no longer visible. True when the closing balloon is due
// now (the window was closed, not hidden or minimised); it is due once in a process's life.
bool window_watch_step(WindowWatch& state, bool visible, const std::function<bool()>& window_exists);
