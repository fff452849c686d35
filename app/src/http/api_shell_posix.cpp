// The native build has no shell, app window, tray, PowerShell or uninstaller: these routes
// answer that they cannot, so the route table and the router are tested natively too.
#include "http/api_shell.h"

namespace {

Json unavailable() { return Json{{"ok", false}, {"msg", "Solo en Windows."}}; }

}  // namespace

Json api_abrir(const RouteCall&) { return unavailable(); }
Json api_aviso(const RouteCall&) { return unavailable(); }
Json api_accesos(const RouteCall&) { return unavailable(); }
Json api_desinstalar(const RouteCall&) { return unavailable(); }
