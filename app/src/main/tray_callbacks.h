// What the tray, the window watcher and the router call to show, hide and test the app window
// and to switch start with Windows. Each may run on any thread.
#pragma once
#include <string>

void tray_show_window();
void hide_app_window();
// Found, visible and not minimised.
bool is_app_window_visible();
// Start with Windows is on (the logon task exists).
bool autostart_enabled();
// Switches start with Windows; the text the tray shows in a balloon.
std::string tray_set_autostart(bool on);

// Thread bodies: open the app window; or open it and hide it as soon as it appears (after a
// start at logon, so the page runs and only the tray icon shows).
void open_app_window_thread();
void open_app_window_hidden_thread();
