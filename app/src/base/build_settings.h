// The running version. Its value is a build setting: project(VERSION) of the top CMakeLists.txt,
// the one place it is written, given to the build by vts_build_settings
// (app/src/base/CMakeLists.txt). Tests read it here.
#pragma once
#include <string_view>

extern const std::string_view APP_VERSION;
