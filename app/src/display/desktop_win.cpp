// The real desktop: the Windows calls behind the Desktop interface.
#include <windows.h>

#include <vector>

#include "display/desktop.h"
#include "sys/wide.h"

static_assert(MOUSE_MOVE == MOUSEEVENTF_MOVE && MOUSE_LEFT_DOWN == MOUSEEVENTF_LEFTDOWN &&
              MOUSE_LEFT_UP == MOUSEEVENTF_LEFTUP && MOUSE_RIGHT_DOWN == MOUSEEVENTF_RIGHTDOWN &&
              MOUSE_RIGHT_UP == MOUSEEVENTF_RIGHTUP && MOUSE_MIDDLE_DOWN == MOUSEEVENTF_MIDDLEDOWN &&
              MOUSE_MIDDLE_UP == MOUSEEVENTF_MIDDLEUP && MOUSE_X_DOWN == MOUSEEVENTF_XDOWN &&
              MOUSE_X_UP == MOUSEEVENTF_XUP && MOUSE_WHEEL == MOUSEEVENTF_WHEEL &&
              MOUSE_HWHEEL == MOUSEEVENTF_HWHEEL && MOUSE_VIRTUAL_DESK == MOUSEEVENTF_VIRTUALDESK &&
              MOUSE_ABSOLUTE == MOUSEEVENTF_ABSOLUTE);
static_assert(KEY_EXTENDED == KEYEVENTF_EXTENDEDKEY && KEY_UP == KEYEVENTF_KEYUP &&
              KEY_UNICODE == KEYEVENTF_UNICODE && KEY_SCANCODE == KEYEVENTF_SCANCODE);
static_assert(X_BUTTON_1 == XBUTTON1 && X_BUTTON_2 == XBUTTON2);

namespace {

// The device name the display-mode calls take: "\\.\" and the monitor's name.
std::wstring display_device_name(const std::string& name) {
  return to_wide(name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name);
}

DEVMODEW empty_mode() {
  DEVMODEW mode{};
  mode.dmSize = sizeof mode;
  return mode;
}

DisplayMode mode_of(const DEVMODEW& mode) {
  return DisplayMode{mode.dmPelsWidth, mode.dmPelsHeight, mode.dmDisplayFrequency};
}

INPUT system_record(const InputRecord& r) {
  INPUT in{};
  if (r.kind == InputRecord::Kind::mouse) {
    in.type = INPUT_MOUSE;
    in.mi.dx = r.dx;
    in.mi.dy = r.dy;
    in.mi.mouseData = static_cast<DWORD>(r.mouse_data);
    in.mi.dwFlags = r.flags;
  } else {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = r.virtual_key;
    in.ki.wScan = r.scan_code;
    in.ki.dwFlags = r.flags;
  }
  return in;
}

class WindowsDesktop final : public Desktop {
 public:
  std::vector<MonitorInfo> monitors() override { return list_monitors(); }

  VirtualDesktop virtual_desktop() override {
    return VirtualDesktop{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
                          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }

  std::optional<DisplayMode> current_mode(const std::string& monitor) override {
    DEVMODEW mode = empty_mode();
    if (!EnumDisplaySettingsW(display_device_name(monitor).c_str(), ENUM_CURRENT_SETTINGS, &mode)) {
      return std::nullopt;
    }
    return mode_of(mode);
  }

  std::optional<ListedMode> listed_mode(const std::string& monitor, std::uint32_t index) override {
    DEVMODEW mode = empty_mode();
    if (!EnumDisplaySettingsW(display_device_name(monitor).c_str(), index, &mode)) return std::nullopt;
    return ListedMode{mode_of(mode), mode.dmBitsPerPel};
  }

  std::int32_t change_mode(const std::string& monitor, const DisplayMode& mode) override {
    DEVMODEW wanted = empty_mode();
    wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;
    wanted.dmPelsWidth = mode.w;
    wanted.dmPelsHeight = mode.h;
    wanted.dmDisplayFrequency = mode.hz;
    // CDS_FULLSCREEN: for now only, never written to the stored settings.
    return ChangeDisplaySettingsExW(display_device_name(monitor).c_str(), &wanted, nullptr,
                                    CDS_FULLSCREEN, nullptr);
  }

  std::int32_t reset_mode(const std::string& monitor) override {
    return ChangeDisplaySettingsExW(display_device_name(monitor).c_str(), nullptr, nullptr, 0, nullptr);
  }

  void send_input(std::span<const InputRecord> records) override {
    std::vector<INPUT> inputs;
    inputs.reserve(records.size());
    for (const auto& r : records) inputs.push_back(system_record(r));
    // What the system refuses is not reported: nothing could be done about it here.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  }
};

}  // namespace

Desktop& system_desktop() {
  static WindowsDesktop desktop;
  return desktop;
}
