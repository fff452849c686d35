// Where the updater looks: the feed and support page on the maker's site, and the key the feed
// must be signed with.
#pragma once
#include <string_view>

#include "web/update_site.h"  // UPDATE_SITE_HOST

// Both on UPDATE_SITE_HOST. VANTRI_UPDATE_URL, when set and not empty, replaces the feed's.
inline constexpr std::string_view UPDATE_FEED_URL = "https://vantrisupport.com/support/version.json";
inline constexpr std::string_view UPDATE_SUPPORT_PAGE = "https://vantrisupport.com/support/";

// The public half of the maker's update-signing key: 64 hexadecimal digits and a line feed.
// A build setting (VTS_UPDATE_PUBLIC_KEY, written by vts_build_settings); the product always
// carries the maker's key, so it never reads the fallback key files.
extern const std::string_view UPDATE_PUBLIC_KEY_HEX;

static_assert(UPDATE_FEED_URL.substr(8, UPDATE_SITE_HOST.size()) == UPDATE_SITE_HOST);
static_assert(UPDATE_SUPPORT_PAGE.substr(8, UPDATE_SITE_HOST.size()) == UPDATE_SITE_HOST);
