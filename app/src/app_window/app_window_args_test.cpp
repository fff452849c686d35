/*
 * Holds the app window's command line to one exact list, for a fixed address, profile and capture
 * source.
 */
#include "app_window/app_window_args.h"

#include <gtest/gtest.h>

TEST(AppWindowArguments, TheSixteenInTheirOrder) {
  const std::vector<std::string> expected = {
      "--app=http://127.0.0.1:8805/",
      "--window-size=1440,920",
      "--user-data-dir=C:\\Datos Vantri\\ventana",
      "--auto-select-desktop-capture-source=Entire screen",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-extensions",
      "--disable-sync",
      "--disable-background-networking",
      "--disk-cache-size=8388608",
      "--disable-backgrounding-occluded-windows",
      "--disable-renderer-backgrounding",
      "--disable-background-timer-throttling",
      "--autoplay-policy=no-user-gesture-required",
      "--lang=en-US",
      "--disable-features=Translate,msEdgeSidebarV2,CalculateNativeWinOcclusion,WebRtcHideLocalIpsWithMdns",
  };
  // Whole vectors are compared, so a switch added to or moved in the shared list fails here too.
  // The profile path keeps its space and gets no quotes at this stage.
  EXPECT_EQ(app_window_arguments("http://127.0.0.1:8805/", "C:\\Datos Vantri\\ventana", "Entire screen"), expected);
}
