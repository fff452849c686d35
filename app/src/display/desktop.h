// Every system call of the desktop services (monitors, display modes, synthetic input) goes
// through this interface: the program uses the real desktop, tests a recorded or faked one.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "display/display_mode.h"
#include "display/input_record.h"
#include "display/monitors.h"

// The rectangle that holds every monitor, in virtual-desktop pixels.
struct VirtualDesktop {
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// One entry of a monitor's mode list as the system reports it.
struct ListedMode {
  DisplayMode mode;
  std::uint32_t bits_per_pixel = 0;
};

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The monitors in the system's enumeration order.
  virtual std::vector<MonitorInfo> monitors() = 0;
  virtual VirtualDesktop virtual_desktop() = 0;

  // `monitor` is a MonitorInfo name. Nothing when the system cannot tell.
  virtual std::optional<DisplayMode> current_mode(const std::string& monitor) = 0;
  // The mode at that position of the system's list; nothing past its end.
  virtual std::optional<ListedMode> listed_mode(const std::string& monitor, std::uint32_t index) = 0;
  // Switches the monitor to the mode for now, without storing it as its setting. Returns the
  // system's result: 0 on success, else a negative code.
  virtual std::int32_t change_mode(const std::string& monitor, const DisplayMode& mode) = 0;
  // Puts the monitor back to its stored settings; same result codes.
  virtual std::int32_t reset_mode(const std::string& monitor) = 0;

  // Hands the records to the system in one call.
  virtual void send_input(std::span<const InputRecord> records) = 0;
};

// The real desktop (Windows build only).
Desktop& system_desktop();
