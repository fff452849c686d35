// Browser switches that every window the program starts passes (the app window and the
// capture window), in the order the app window passes them.
#pragma once
#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 10> BROWSER_COMMON_SWITCHES = {
    "--no-first-run",
    "--no-default-browser-check",
    "--disable-extensions",
    "--disable-sync",
    "--disable-background-networking",
    "--disable-backgrounding-occluded-windows",
    "--disable-renderer-backgrounding",
    "--disable-background-timer-throttling",
    "--lang=en-US",
    "--disable-features=Translate,msEdgeSidebarV2,CalculateNativeWinOcclusion,WebRtcHideLocalIpsWithMdns",
};
