/*
 * Turns monitors into the page's JSON and reads the availability setting as yes or no.
 */
#include "api/status.h"

#include <string>

#include "sys/unicode.h"

Json monitors_json(const std::vector<MonitorInfo>& monitors) {
  Json list = Json::array();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorInfo& m = monitors[i];
    list.push_back(Json{{"i", i}, {"x", m.x}, {"y", m.y}, {"w", m.w}, {"h", m.h},
                        {"primary", m.primary}, {"name", m.name}});
  }
  return list;
}

bool is_available(std::string_view setting) {
  // An empty value matches none of the four words, so it counts as available.
  const std::string value = lower_case(trim_space(setting));
  return value != "0" && value != "no" && value != "off" && value != "false";
}
