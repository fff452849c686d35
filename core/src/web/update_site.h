// The maker's web server, which serves the update feed and its packages. The updater builds its
// addresses on this host; the network errors name it when a TLS inspection answers in its place.
#pragma once
#include <string_view>

inline constexpr std::string_view UPDATE_SITE_HOST = "vantrisupport.com";
