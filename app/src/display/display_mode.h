// A monitor's display mode: size and refresh rate.
#pragma once
#include <cstdint>

#include "sys/json.h"

struct DisplayMode {
  std::uint32_t w = 0, h = 0;  // pixels
  std::uint32_t hz = 0;        // refresh rate
  bool operator==(const DisplayMode&) const = default;
  bool same_size(const DisplayMode& other) const { return w == other.w && h == other.h; }
};

// {"w", "h", "hz"}, in that order.
Json display_mode_json(const DisplayMode& mode);

// "1280x800@60", the form of the log.
std::string display_mode_text(const DisplayMode& mode);
