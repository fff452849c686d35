/*
 * Narrows the search by process first, the found browser running on the app's profile, and then by
 * title.
 */
#include "app_window.h"

#include "appwin/browsers.h"
#include "sys/wide.h"
#include "win/processes.h"
#include "win/window_match.h"

HWND find_app_window() {
  const auto browser = find_browser();
  if (!browser) return nullptr;
  AppWindowSearch search;
  search.pids = browser_pids_for_profile(browser_profile_dir(browser->exe));
  if (search.pids.empty()) return nullptr;
  search.title_prefix = to_wide(APP_TITLE.get());
  // EnumWindows returns after the walk, so the local search stays valid.
  EnumWindows(match_app_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}
