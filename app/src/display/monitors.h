// The PC's monitors, in the order the system enumerates them. A monitor's position in the list
// is the monitor index the page sends everywhere.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct MonitorInfo {
  std::string name;  // device name without its leading "\\.\" (for example DISPLAY1)
  std::int32_t x = 0, y = 0;  // left and top in virtual-desktop pixels
  std::int32_t w = 0, h = 0;  // width and height of the monitor rectangle
  bool primary = false;
};

// Built fresh on every call; a monitor the system cannot describe is left out.
std::vector<MonitorInfo> list_monitors();

// The name of the monitor at that index; nothing when the index is past the list.
std::optional<std::string> monitor_name(std::size_t index);
