/*
 * Builds the app window's command line by setting its own switches between slices of the shared
 * list.
 */
#include "app_window/app_window_args.h"

#include "appwin/browser_switches.h"

std::vector<std::string> app_window_arguments(std::string_view url, std::string_view profile,
                                              std::string_view capture_source) {
  const auto& common = BROWSER_COMMON_SWITCHES;
  std::vector<std::string> args = {
      "--app=" + std::string(url),
      "--window-size=1440,920",
      "--user-data-dir=" + std::string(profile),
      "--auto-select-desktop-capture-source=" + std::string(capture_source),
  };
  // The slices rely on the order of BROWSER_COMMON_SWITCHES and on its having at least 8 entries.
  // With 10, entries 0-4, 5-7 and 8-9 go in, and 4 + 5 + 1 + 3 + 1 + 2 makes 16.
  args.insert(args.end(), common.begin(), common.begin() + 5);  // first run ... background networking
  args.emplace_back("--disk-cache-size=8388608");                 // 8 MiB
  args.insert(args.end(), common.begin() + 5, common.begin() + 8);  // the three backgrounding switches
  args.emplace_back("--autoplay-policy=no-user-gesture-required");
  args.insert(args.end(), common.begin() + 8, common.end());  // language, disabled features
  return args;
}
