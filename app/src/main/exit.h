// The orderly exit: the one way the running program ends by itself. It puts back what the
// program changed on the PC and closes what it holds open, then ends the process.
#pragma once
#include "base/exit_callback.h"  // ExitCallback, made in one of the two forms below

// In order: logs "Saliendo"; ends every support session (each written to the history); lets go
// of held keys and buttons; puts back a changed display mode; closes the capture window;
// deletes instancia.json when it is this process's; with close_window, asks the app window to
// close; removes the tray icon; waits 300 ms; ends the process with code 0. Every step is
// attempted whatever the one before did. Any thread.
[[noreturn]] void exit_app(bool close_window);

// The page's quit: the app window stays, showing the page's farewell.
[[noreturn]] void exit_app_keep_window();
// The tray's quit and the updater's restart: the app window closes too.
[[noreturn]] void exit_app_close_window();
