// The tray's window and its route to the shell, open to tests: they drive the window with its
// messages and watch what reaches the notification area.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <atomic>

// Messages of the tray window: the icon's mouse events, and a balloon waiting to be shown.
inline constexpr UINT TRAY_ICON_MESSAGE = WM_APP + 1;
inline constexpr UINT TRAY_BALLOON_MESSAGE = WM_APP + 2;
inline constexpr UINT TRAY_ICON_ID = 1;

// The hidden window that owns the icon; null until the tray thread made it, never cleared.
extern std::atomic<HWND> TRAY_WINDOW;

// Every notification-icon call goes through here (Shell_NotifyIconW). Tests put a recorder in
// front of it; set before tray_start.
using ShellNotifyIcon = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);
extern std::atomic<ShellNotifyIcon> TRAY_SHELL_NOTIFY;
