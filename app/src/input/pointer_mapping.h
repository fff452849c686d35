// Where a pointer position on one monitor lies in the system's absolute coordinates, which span
// the whole virtual desktop from 0 to 65535 on each axis.
#pragma once
#include <cstdint>
#include <optional>

#include "display/desktop.h"
#include "input/input_event.h"

struct AbsolutePoint {
  std::int32_t x = 0, y = 0;
  bool operator==(const AbsolutePoint&) const = default;
};

// Nothing when the event has no valid x and y.
std::optional<AbsolutePoint> pointer_to_absolute(const MonitorInfo& monitor,
                                                 const VirtualDesktop& desktop,
                                                 const InputEvent& event);
