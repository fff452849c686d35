// A desktop for tests: monitors and their modes as a test sets them, and a record of every
// input call and mode change the code under test makes.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "display/desktop.h"

class FakeDesktop : public Desktop {
 public:
  struct Screen {
    std::vector<ListedMode> modes;
    std::optional<DisplayMode> current;  // nothing: the system cannot tell
    DisplayMode stored;                  // what a reset goes back to
    std::int32_t change_result = 0;      // answer of the next mode changes
    std::int32_t reset_result = 0;
  };

  std::vector<MonitorInfo> monitor_list;
  VirtualDesktop desktop_rect;
  std::map<std::string, Screen> screens;
  std::vector<std::vector<InputRecord>> input_calls;  // one entry per SendInput call
  std::vector<std::string> mode_calls;                // "change DISPLAY1 800x600@60", "reset DISPLAY1"

  // A monitor with its modes (32 bits per pixel) at its first mode.
  void add_monitor(MonitorInfo monitor, std::vector<DisplayMode> modes) {
    Screen screen;
    for (const auto& m : modes) screen.modes.push_back({m, 32});
    if (!modes.empty()) screen.current = screen.stored = modes.front();
    screens[monitor.name] = screen;
    monitor_list.push_back(std::move(monitor));
  }

  std::vector<InputRecord> all_input() const {
    std::vector<InputRecord> all;
    for (const auto& call : input_calls) all.insert(all.end(), call.begin(), call.end());
    return all;
  }

  std::vector<MonitorInfo> monitors() override { return monitor_list; }
  VirtualDesktop virtual_desktop() override { return desktop_rect; }

  std::optional<DisplayMode> current_mode(const std::string& monitor) override {
    const auto it = screens.find(monitor);
    return it == screens.end() ? std::nullopt : it->second.current;
  }

  std::optional<ListedMode> listed_mode(const std::string& monitor, std::uint32_t index) override {
    const auto it = screens.find(monitor);
    if (it == screens.end() || index >= it->second.modes.size()) return std::nullopt;
    return it->second.modes[index];
  }

  // An unknown monitor is refused as the system does (DISP_CHANGE_BADPARAM).
  std::int32_t change_mode(const std::string& monitor, const DisplayMode& mode) override {
    mode_calls.push_back("change " + monitor + " " + display_mode_text(mode));
    const auto it = screens.find(monitor);
    if (it == screens.end()) return -5;
    if (it->second.change_result == 0) it->second.current = mode;
    return it->second.change_result;
  }

  std::int32_t reset_mode(const std::string& monitor) override {
    mode_calls.push_back("reset " + monitor);
    const auto it = screens.find(monitor);
    if (it == screens.end()) return -5;
    if (it->second.reset_result == 0) it->second.current = it->second.stored;
    return it->second.reset_result;
  }

  void send_input(std::span<const InputRecord> records) override {
    input_calls.emplace_back(records.begin(), records.end());
  }
};
