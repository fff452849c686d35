// Finding the app window: a window of the installed browser, running with the app window's
// profile folder, whose title begins with APP_TITLE.
#pragma once
#include <windows.h>

#include "appwin/app_texts.h"

// The app window, visible or hidden; null when there is none (or no browser is installed).
HWND find_app_window();
