// The program's names and version, and the portable flag.
#pragma once
#include <atomic>
#include <string_view>

#include "sys/app_name.h"  // APP_NAME

// Application word that a running copy's /api/version answer and the update manifest carry.
inline constexpr std::string_view APP_ID = "vantrisupport";
inline constexpr std::string_view APP_VERSION = "0.4.3";

// True when the data folder lies under LOCALAPPDATA. Set once at start-up, before any other
// thread runs.
inline std::atomic<bool> PORTABLE{false};
