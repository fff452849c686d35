// The program's names and version, and the portable flag.
#pragma once
#include <atomic>
#include <string_view>

#include "base/build_settings.h"  // APP_VERSION, a build setting
#include "sys/app_name.h"  // APP_NAME

// Application word that a running copy's /api/version answer and the update manifest carry.
inline constexpr std::string_view APP_ID = "vantrisupport";
// APP_VERSION (base/build_settings.h) comes from project(VERSION) in the top CMakeLists.txt.

// True when the data folder lies under LOCALAPPDATA. Set once at start-up, before any other
// thread runs.
inline std::atomic<bool> PORTABLE{false};
