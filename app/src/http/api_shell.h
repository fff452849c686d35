// The routes that do for the page what a web page cannot: open files, folders, addresses and
// settings pages, show a notice, make shortcuts, write to the log, start the uninstaller and end
// the program. All are POST routes.
#pragma once
#include "http/routes.h"

Json api_abrir(const RouteCall& call);        // open_target
Json api_aviso(const RouteCall& call);        // app window and a tray balloon
Json api_accesos(const RouteCall& call);      // create_shortcuts
Json api_diag(const RouteCall& call);         // one line of the page's diagnostics in the log
Json api_desinstalar(const RouteCall& call);  // the program again, in uninstall mode
Json api_salir(const RouteCall& call);        // {"ok": true}; the exit follows the answer

// After the exit route's answer: ends the program through the state's on_exit, on a thread of
// its own.
void exit_after_answer(const RouteCall& call);
