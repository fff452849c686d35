// The handlers of the local API's JSON routes, one per route (routes.cpp lists them). Each reads
// what it needs from the request document with http/fields.h and gives back the answer.
#pragma once
#include "http/routes.h"

// This PC, its settings and its state (api_local.cpp).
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

// Windows: the desktop, the app window and start with Windows (api_desktop_win.cpp; the native
// build, which has none of them, refuses them in api_desktop_posix.cpp).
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

// The answer of a guarded route, and of the clipboard read, without control permission.
Json refused_without_control();
