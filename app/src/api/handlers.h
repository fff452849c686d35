// The handlers of the local API's JSON routes, one per route (routes.cpp and routes_win.cpp
// list them). Each reads what it needs from the request document with sys/json_fields.h and gives
// back the answer.
#pragma once
#include <optional>

#include "http/route.h"

// This PC, its settings, its sessions and calls (local_handlers.cpp).
Json api_settings(const RouteCall& call);
Json api_settings_save(const RouteCall& call);
Json api_identity(const RouteCall& call);
Json api_new_id(const RouteCall& call);
Json api_check_password(const RouteCall& call);
Json api_new_password(const RouteCall& call);
Json api_set_password(const RouteCall& call);
Json api_call_code(const RouteCall& call);
Json api_session(const RouteCall& call);
Json api_call(const RouteCall& call);
Json api_recent_add(const RouteCall& call);
Json api_recent_remove(const RouteCall& call);

// The updater's status and the page's actions on it (update_handlers.cpp): null and
// {"ok": false} before start-up has made the update state.
Json api_update(const RouteCall& call);
Json api_update_action(const RouteCall& call);

// The answer of a guarded route, and of the clipboard read, without control permission.
Json refused_without_control();
// The guard of the routes marked guarded: nothing while a host session allows control, else
// refused_without_control().
std::optional<Json> control_guard();

// The page's diagnostics and its quit (shell_handlers.cpp).
Json api_diag(const RouteCall& call);  // one line of the page's diagnostics in the log
Json api_quit(const RouteCall& call);  // {"ok": true}; the exit follows the answer
// After the exit route's answer: ends the program through the state's on_exit, on a thread of
// its own.
void exit_after_answer(const RouteCall& call);

// The capture window and the mailbox between the two pages (capture_handlers.cpp).
Json api_capture(const RouteCall& call);       // start_capture for `pantalla`, or stop_capture
Json api_mailbox_post(const RouteCall& call);  // mailbox_post
Json api_mailbox_read(const RouteCall& call);  // mailbox_read, waiting up to 15 s
// The screen that `pantalla` asks for: a count within 1..16 (0 is 1, above 16 is 16), 1 when
// it is missing or no count.
unsigned capture_screen(const Json& body);

// The PC's sound as it plays, for as long as the page reads it (audio_route.cpp).
void serve_pc_audio(HttpRequest& request, const ServerState& state);

// Windows only: the desktop, the app window and start with Windows (desktop_handlers_win.cpp).
Json api_status(const RouteCall& call);
Json api_monitors(const RouteCall& call);
Json api_show(const RouteCall& call);
Json api_input(const RouteCall& call);
Json api_resolution(const RouteCall& call);
Json api_resolution_set(const RouteCall& call);
Json api_resolution_restore(const RouteCall& call);
Json api_clipboard_read(const RouteCall& call);
Json api_clipboard_write(const RouteCall& call);
Json api_start_with_windows(const RouteCall& call);

// Windows only: what a web page cannot do (shell_handlers_win.cpp): open files, folders,
// addresses and settings pages, show a notice, make shortcuts, start the uninstaller.
Json api_open(const RouteCall& call);        // open_target
Json api_notice(const RouteCall& call);        // app window and a tray balloon
Json api_shortcuts(const RouteCall& call);      // create_shortcuts
Json api_uninstall(const RouteCall& call);  // the program again, in uninstall mode
