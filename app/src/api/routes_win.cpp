// The routes whose handlers call Windows: the desktop, the app window, start with Windows and
// the shell.
#include "api/handlers.h"
#include "api/routes.h"

namespace {

// Marks the routes that only a host session with control permission may use.
constexpr bool GUARDED = true;

template <class Route>
void add_rows(std::vector<Route>& list, std::initializer_list<Route> rows) {
  list.insert(list.end(), rows);
}

}  // namespace

RouteTable program_routes() {
  RouteTable table = shared_routes();
  add_rows<JsonRoute>(table.get, {
      // path                             handler
      {"/api/estado",                     api_status},
      {"/api/monitores",                  api_monitors},
      {"/api/show",                       api_show},
      {"/api/ventana",                    api_show},
  });
  add_rows<JsonRoute>(table.post, {
      // path                             handler                    guard
      {"/api/input",                      api_input,                 GUARDED},
      {"/api/resolucion",                 api_resolution},
      {"/api/resolucion/poner",           api_resolution_set,      GUARDED},
      {"/api/resolucion/restaurar",       api_resolution_restore},
      {"/api/portapapeles/leer",          api_clipboard_read},
      {"/api/portapapeles/poner",         api_clipboard_write,    GUARDED},
      {"/api/portapapeles/escribir_local", api_clipboard_write},
      {"/api/inicio_windows",             api_start_with_windows},
      {"/api/aviso",                      api_notice},
      {"/api/accesos",                    api_shortcuts},
      {"/api/abrir",                      api_open},
      {"/api/desinstalar",                api_uninstall},
  });
  return table;
}
