/*
 * Sets two flags that it never clears, so one state yields true only once.
 */
#include "window_watch.h"

bool window_watch_step(WindowWatch& state, bool visible, const std::function<bool()>& window_exists) {
  if (visible) {
    state.seen = true;
    return false;
  }
  if (!state.seen || state.notified || window_exists()) return false;
  state.notified = true;
  return true;
}
