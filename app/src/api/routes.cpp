#include "api/routes.h"

#include "api/handlers.h"
#include "base/app_info.h"
#include "embedded_files.h"
#include "http/server_state.h"
#include "sys/text.h"

namespace {

constexpr std::string_view HTML = "text/html; charset=utf-8";
constexpr std::string_view SCRIPT = "text/javascript; charset=utf-8";

std::string index_page(const ServerState& state, std::string_view) { return state.index_page; }

std::string capture_page(const ServerState& state, std::string_view) {
  return replace_all(std::string(CAPTURE_HTML), "__TOKEN__", state.token);
}

// A running copy of the program is recognised by this answer.
Json api_version(const RouteCall&) {
  return Json{{"version", std::string(APP_VERSION)}, {"app", std::string(APP_ID)}};
}

}  // namespace

RouteTable shared_routes() {
  RouteTable table;
  table.pages = {
      // path                 content type  cache              file     page made per request
      {"/",               HTML,         Caching::NoStore,  {},      index_page},
      {"/index.html",     HTML,         Caching::NoStore,  {},      index_page},
      {"/app.js",         SCRIPT,       Caching::NoStore,  APP_JS},
      {"/i18n.js",        SCRIPT,       Caching::NoStore,  I18N_JS},
      {"/captura",        HTML,         Caching::NoStore,  {},      capture_page, true},
      {"/favicon.ico",          "image/x-icon", Caching::OneDay,  APP_ICON},
      {"/img/emblema.png",      "image/png",    Caching::OneDay,  IMG_EMBLEM},
      {"/img/emblema-512.png",  "image/png",    Caching::OneDay,  IMG_EMBLEM_512},
      {"/font/semi.woff2",      "font/woff2",   Caching::OneDay,  FONT_SEMI},
      {"/font/bold.woff2",      "font/woff2",   Caching::OneDay,  FONT_BOLD},
  };
  table.streams = {
      {"/api/audio",                      serve_pc_audio},
  };
  table.get = {
      // path                             handler
      {"/api/ajustes",                    api_ajustes},
      {"/api/version",                    api_version},
  };
  table.post = {
      // path                             handler                    guard    after the answer
      {"/api/identidad",                  api_identidad},
      {"/api/id/nuevo",                   api_id_nuevo},
      {"/api/verificar",                  api_verificar},
      {"/api/clave/nueva",                api_clave_nueva},
      {"/api/clave/poner",                api_clave_poner},
      {"/api/codigo_llamada",             api_codigo_llamada},
      {"/api/sesion",                     api_sesion},
      {"/api/llamada",                    api_llamada},
      {"/api/ajustes",                    api_ajustes_guardar},
      {"/api/recientes/agregar",          api_recientes_agregar},
      {"/api/recientes/quitar",           api_recientes_quitar},
      {"/api/diag",                       api_diag},
      {"/api/salir",                      api_salir,                 false,   exit_after_answer},
  };
  table.guard = control_guard;
  return table;
}
