/*
 * Converts a fractional position on one monitor into absolute desktop coordinates, each axis on
 * its own. The fraction first becomes a whole pixel, which is then scaled over the desktop's
 * extent.
 */
#include "input/pointer_mapping.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Rounded half away from zero, saturated to 32 bits.
std::int32_t round_to_int32(double v) {
  // Both limits are exact in a double. Clamping comes before the cast, since casting an
  // out-of-range double is undefined.
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::round(v), lo, hi));
}

// One axis: the pixel within the monitor (first to last), then its share of the desktop.
std::int32_t absolute_axis(double fraction, std::int32_t monitor_start, std::int32_t monitor_size,
                           std::int32_t desktop_start, std::int32_t desktop_size) {
  // On a monitor 1920 wide, fraction 1 gives pixel 1919, the last one.
  const std::int32_t pixel = round_to_int32((double(monitor_size) - 1) * fraction);
  const std::int64_t offset = std::int64_t{monitor_start} + pixel - desktop_start;
  // At least 1, so a one-pixel desktop does not divide by zero.
  const std::int64_t span = std::max<std::int64_t>(std::int64_t{desktop_size} - 1, 1);
  // With a desktop 3840 wide, offset 1920 gives 1920 * 65535 / 3839, rounded to 32776.
  return std::clamp(round_to_int32(double(offset) * 65535.0 / double(span)), 0, 65535);
}

}  // namespace

std::optional<AbsolutePoint> pointer_to_absolute(const MonitorInfo& monitor,
                                                 const VirtualDesktop& desktop,
                                                 const InputEvent& event) {
  if (!event.x || !event.y) return std::nullopt;
  return AbsolutePoint{absolute_axis(*event.x, monitor.x, monitor.w, desktop.x, desktop.w),
                       absolute_axis(*event.y, monitor.y, monitor.h, desktop.y, desktop.h)};
}
