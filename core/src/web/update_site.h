// The maker's web server, which serves the update feed and its packages, and the addresses the
// updater reads there. The network errors name its host when a TLS inspection answers in its
// place.
#pragma once
#include <string_view>

inline constexpr std::string_view UPDATE_SITE_HOST = "vantrisupport.com";

// Both on UPDATE_SITE_HOST. VANTRI_UPDATE_URL, when set and not empty, replaces the feed's.
inline constexpr std::string_view UPDATE_FEED_URL = "https://vantrisupport.com/support/version.json";
inline constexpr std::string_view UPDATE_SUPPORT_PAGE = "https://vantrisupport.com/support/";

static_assert(UPDATE_FEED_URL.substr(8, UPDATE_SITE_HOST.size()) == UPDATE_SITE_HOST);
static_assert(UPDATE_SUPPORT_PAGE.substr(8, UPDATE_SITE_HOST.size()) == UPDATE_SITE_HOST);
