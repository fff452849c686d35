// The native build drives no desktop, opens no window and has no start with Windows: these
// routes answer that they cannot, so the route table and the router are tested natively too.
#include "http/api.h"

namespace {

Json unavailable() { return Json{{"ok", false}, {"msg", "Solo en Windows."}}; }

}  // namespace

Json api_estado(const RouteCall&) { return unavailable(); }
Json api_monitores(const RouteCall&) { return Json::array(); }
Json api_show(const RouteCall&) { return unavailable(); }
Json api_input(const RouteCall&) { return unavailable(); }
Json api_resolucion(const RouteCall&) { return unavailable(); }
Json api_resolucion_poner(const RouteCall&) { return unavailable(); }
Json api_resolucion_restaurar(const RouteCall&) { return unavailable(); }
Json api_portapapeles_leer(const RouteCall&) { return unavailable(); }
Json api_portapapeles_poner(const RouteCall&) { return unavailable(); }
Json api_inicio_windows(const RouteCall&) { return unavailable(); }
