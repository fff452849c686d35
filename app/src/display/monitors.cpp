/*
 * Builds the monitor list through a Win32 enumeration callback, which receives the vector's
 * address as its context and appends one entry per monitor. The name lookup enumerates again, so
 * an index is checked against the monitors attached at that moment.
 */
#include "display/monitors.h"

#include <windows.h>

#include <cwchar>

#include "sys/wide.h"

namespace {

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
  auto* list = reinterpret_cast<std::vector<MonitorInfo>*>(context);
  MONITORINFOEXW info{};
  // Must be set before the call: the size tells Windows that the structure has room for the device
  // name.
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;  // skipped; the enumeration goes on
  std::string name = from_wide(std::wstring_view(info.szDevice, wcsnlen(info.szDevice, CCHDEVICENAME)));
  while (name.rfind("\\\\.\\", 0) == 0) name.erase(0, 4);
  MonitorInfo m;
  m.name = std::move(name);
  m.x = info.rcMonitor.left;
  m.y = info.rcMonitor.top;
  m.w = info.rcMonitor.right - info.rcMonitor.left;
  m.h = info.rcMonitor.bottom - info.rcMonitor.top;
  m.primary = (info.dwFlags & MONITORINFOF_PRIMARY) != 0;
  list->push_back(std::move(m));
  return TRUE;
}

}  // namespace

std::vector<MonitorInfo> list_monitors() {
  std::vector<MonitorInfo> list;
  // The enumeration finishes before returning, so the local list outlives its use by the callback.
  EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

std::optional<std::string> monitor_name(std::size_t index) {
  const auto list = list_monitors();
  if (index >= list.size()) return std::nullopt;
  return list[index].name;
}
