// Hiding the app window and telling whether it shows, for the tray and the window watcher; and
// the start at logon, which opens the window and hides it. Each may run on any thread.
#pragma once

void hide_app_window();

// Found, visible and not minimised.
bool is_app_window_visible();

// Opens the app window and hides it as soon as it appears (after a start at logon, so the page
// runs and only the tray icon shows). Waits up to 20 s for the window.
void open_app_window_hidden();
