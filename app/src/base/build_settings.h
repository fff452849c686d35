// The values a build of the program is made with, given to the build by vts_build_settings
// (app/src/base/CMakeLists.txt). Tests read them here.
#pragma once
#include <string_view>

// The running version: project(VERSION) of the top CMakeLists.txt, the one place it is written.
extern const std::string_view APP_VERSION;

// The public half of the maker's update-signing key, which the feed must be signed with: 64
// hexadecimal digits and a line feed (VTS_UPDATE_PUBLIC_KEY). The product always carries the
// maker's key, so it never reads the fallback key files.
extern const std::string_view UPDATE_PUBLIC_KEY_HEX;
