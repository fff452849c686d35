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
      {"/api/estado",                     api_estado},
      {"/api/monitores",                  api_monitores},
      {"/api/show",                       api_show},
      {"/api/ventana",                    api_show},
  });
  add_rows<JsonRoute>(table.post, {
      // path                             handler                    guard
      {"/api/input",                      api_input,                 GUARDED},
      {"/api/resolucion",                 api_resolucion},
      {"/api/resolucion/poner",           api_resolucion_poner,      GUARDED},
      {"/api/resolucion/restaurar",       api_resolucion_restaurar},
      {"/api/portapapeles/leer",          api_portapapeles_leer},
      {"/api/portapapeles/poner",         api_portapapeles_poner,    GUARDED},
      {"/api/portapapeles/escribir_local", api_portapapeles_poner},
      {"/api/inicio_windows",             api_inicio_windows},
      {"/api/aviso",                      api_aviso},
      {"/api/accesos",                    api_accesos},
      {"/api/abrir",                      api_abrir},
      {"/api/desinstalar",                api_desinstalar},
  });
  return table;
}
