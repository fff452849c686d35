// Which display mode a request means, chosen from the modes a monitor offers. Pure functions:
// the callers read the modes from the system.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "display/display_mode.h"

// A width and height without a rate: a size to fit into, or a limit.
struct ModeSize {
  std::uint32_t w = 0, h = 0;
};

// The target of a change, or nothing when no offered mode suits.
//  - With w and h: that exact size, preferring the starting rate, then the highest rate.
//  - Else with `fit` (the viewer's free area): among the modes from 800x600 up to the starting
//    size, the largest that fits, preferring the starting aspect ratio; when none fits, the
//    smallest, again preferring the starting aspect ratio.
std::optional<DisplayMode> choose_display_mode(const std::vector<DisplayMode>& modes,
                                               std::optional<std::uint32_t> w,
                                               std::optional<std::uint32_t> h,
                                               std::optional<ModeSize> fit,
                                               const DisplayMode& starting);

// The sizes shown to the technician: one entry per size (at the preferred rate when offered,
// else its highest), largest area first, at least 800x600 and, with a limit, no larger than it.
std::vector<DisplayMode> offered_display_modes(const std::vector<DisplayMode>& modes,
                                               std::optional<ModeSize> limit,
                                               std::uint32_t preferred_rate);
