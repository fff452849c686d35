// The handlers of the local API's JSON routes, one per route (routes.cpp and routes_win.cpp
// list them). Each reads what it needs from the request document with http/fields.h and gives
// back the answer.
#pragma once
#include <optional>

#include "http/route.h"

// This PC, its settings, its sessions and calls (local_handlers.cpp).
Json api_ajustes(const RouteCall& call);
Json api_ajustes_guardar(const RouteCall& call);
Json api_identidad(const RouteCall& call);
Json api_id_nuevo(const RouteCall& call);
Json api_verificar(const RouteCall& call);
Json api_clave_nueva(const RouteCall& call);
Json api_clave_poner(const RouteCall& call);
Json api_codigo_llamada(const RouteCall& call);
Json api_sesion(const RouteCall& call);
Json api_llamada(const RouteCall& call);
Json api_recientes_agregar(const RouteCall& call);
Json api_recientes_quitar(const RouteCall& call);

// The answer of a guarded route, and of the clipboard read, without control permission.
Json refused_without_control();
// The guard of the routes marked guarded: nothing while a host session allows control, else
// refused_without_control().
std::optional<Json> control_guard();

// The page's diagnostics and its quit (shell_handlers.cpp).
Json api_diag(const RouteCall& call);  // one line of the page's diagnostics in the log
Json api_salir(const RouteCall& call);  // {"ok": true}; the exit follows the answer
// After the exit route's answer: ends the program through the state's on_exit, on a thread of
// its own.
void exit_after_answer(const RouteCall& call);

// The PC's sound as it plays, for as long as the page reads it (audio_route.cpp).
void serve_pc_audio(HttpRequest& request, const ServerState& state);

// Windows only: the desktop, the app window and start with Windows (desktop_handlers_win.cpp).
Json api_estado(const RouteCall& call);
Json api_monitores(const RouteCall& call);
Json api_show(const RouteCall& call);
Json api_input(const RouteCall& call);
Json api_resolucion(const RouteCall& call);
Json api_resolucion_poner(const RouteCall& call);
Json api_resolucion_restaurar(const RouteCall& call);
Json api_portapapeles_leer(const RouteCall& call);
Json api_portapapeles_poner(const RouteCall& call);
Json api_inicio_windows(const RouteCall& call);

// Windows only: what a web page cannot do (shell_handlers_win.cpp): open files, folders,
// addresses and settings pages, show a notice, make shortcuts, start the uninstaller.
Json api_abrir(const RouteCall& call);        // open_target
Json api_aviso(const RouteCall& call);        // app window and a tray balloon
Json api_accesos(const RouteCall& call);      // create_shortcuts
Json api_desinstalar(const RouteCall& call);  // the program again, in uninstall mode
