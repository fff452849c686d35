// The tray icon: its menu, its balloons and a watcher that follows the app window. It knows
// nothing of what its commands do; the program hands it names and callbacks once.
#pragma once
#include <string>

#include "sys/file_io.h"
#include "sys/shared_callback.h"

struct TrayConfig {
  std::string name;     // display name: menu entries, balloon titles, window class
  std::string tooltip;  // shown on the icon and as the menu's first (greyed) entry
  fs::path icon_path;   // .ico file; the system's application icon when it cannot be loaded
  SharedCallback<void()> on_show;
  SharedCallback<void()> on_hide;
  SharedCallback<bool()> is_window_visible;
  SharedCallback<bool()> autostart_enabled;
  SharedCallback<std::string(bool)> set_autostart;  // the wanted state -> the text to show
  SharedCallback<void()> on_quit;
};

// Starts the tray thread and the window watcher with this configuration. Only the first call
// counts; later ones are ignored. Returns at once.
void tray_start(TrayConfig config);

// Shows a balloon; a newer request replaces one not yet shown. A request made before the tray
// exists waits for the next one. Any thread; returns at once.
void tray_notify(const std::string& title, const std::string& text);

// Removes the icon and ends the tray thread (the watcher runs on). Returns at once.
void tray_close();
