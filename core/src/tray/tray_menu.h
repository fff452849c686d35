// The tray's context menu and texts, apart from the window that shows them. Free of Windows
// calls.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Menu command identifiers.
enum TrayCommand : unsigned {
  TRAY_CMD_TITLE = 1,
  TRAY_CMD_SHOW = 2,
  TRAY_CMD_HIDE = 3,
  TRAY_CMD_AUTOSTART = 5,
  TRAY_CMD_QUIT = 9,
};

struct TrayMenuEntry {
  unsigned id = 0;  // 0 for a separator
  std::string text;
  bool greyed = false;
  bool checked = false;
  bool separator() const { return id == 0; }
};

// The menu as it is built on each right-click: the tooltip (greyed), the show or the hide
// entry, start with Windows (checked when on) and quit.
std::vector<TrayMenuEntry> tray_menu_entries(std::string_view name, std::string_view tooltip,
                                             bool window_shown, bool autostart_on);

// The tray window's class name: the display name without spaces, then "Tray".
std::string tray_class_name(std::string_view name);

// A text as it fits a fixed UTF-16 field of `units` units with its ending NUL: at most
// units-1 units, never half of a surrogate pair.
std::u16string fit_wide_field(std::string_view text, std::size_t units);

// Field sizes of the notification icon, in UTF-16 units with the ending NUL.
inline constexpr std::size_t TRAY_TIP_UNITS = 128;
inline constexpr std::size_t TRAY_BALLOON_TITLE_UNITS = 64;
inline constexpr std::size_t TRAY_BALLOON_TEXT_UNITS = 256;
