/*
 * Holds the tables that tie each URL path to a built-in file, a page maker or a JSON handler. The
 * router takes the list for the request's method, compares paths exactly and uses the first match,
 * so a path should appear once per list. A row also says whether the URL token or the guard is
 * needed and whether work follows the answer. Adding a route means adding a row here.
 */
#include "http/routes.h"

#include "embedded_files.h"
#include "http/api.h"
#include "http/api_shell.h"
#include "main/app_info.h"
#include "sys/text.h"

namespace {

constexpr std::string_view HTML = "text/html; charset=utf-8";
constexpr std::string_view SCRIPT = "text/javascript; charset=utf-8";


// The page text is ready in the state, so the request's URL plays no part.
std::string index_page(const ServerState& state, std::string_view) { return state.index_page; }

std::string capture_page(const ServerState& state, std::string_view) {
  // Puts the token into the page at each request. The page's row asks for the token in the URL, so
  // only a client that already has it receives this text.
  return replace_all(std::string(CAPTURE_HTML), "__TOKEN__", state.token);
}

// A running copy of the program is recognised by this answer.
Json api_version(const RouteCall&) {
  // Needs neither token nor guard, so another process on the machine can ask before it knows
  // anything about this copy.
  return Json{{"version", std::string(APP_VERSION)}, {"app", std::string(APP_ID)}};
}

}  // namespace

// The table is built once, on the first call, even when several connections arrive together, and
// lives until the program ends, so references and pointers into it stay valid. Rows with an empty
// file need a maker. A OneDay row must name a file, because the router does not call a maker for
// it.
const std::vector<PageRoute>& page_routes() {
  // path                 content type  cache              file     page made per request
  static const std::vector<PageRoute> PAGES = {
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
  // Paths match as a whole: "/index.html/" finds no row here.
  return PAGES;
}

// Marks the routes that only a host session with control permission may use.
constexpr bool GUARDED = true;

// GET routes run without the token check that POSTs go through. Two paths may share a handler, as
// "/api/show" and "/api/ventana" do.
const std::vector<JsonRoute>& get_routes() {
  static const std::vector<JsonRoute> ROUTES = {
      // path                             handler
      {"/api/estado",                     api_estado},
      {"/api/monitores",                  api_monitores},
      {"/api/ajustes",                    api_ajustes},
      {"/api/version",                    api_version},
      {"/api/show",                       api_show},
      {"/api/ventana",                    api_show},
  };
  return ROUTES;
}

// Reached only after the request token has been checked and the body read. "/api/ajustes" stands
// in the GET list too, with another handler; the lists are searched separately, so the two do not
// clash. The two clipboard writing paths share one handler and differ only in the guard.
const std::vector<JsonRoute>& post_routes() {
  // The last column comes after the guard, so the exit row has to spell out false to reach it.
  // That work runs once the handler's answer has been sent; run earlier, it could end the program
  // before the page hears back.
  static const std::vector<JsonRoute> ROUTES = {
      // path                             handler                    guard    after the answer
      {"/api/identidad",                  api_identidad},
      {"/api/id/nuevo",                   api_id_nuevo},
      {"/api/verificar",                  api_verificar},
      {"/api/clave/nueva",                api_clave_nueva},
      {"/api/clave/poner",                api_clave_poner},
      {"/api/codigo_llamada",             api_codigo_llamada},
      {"/api/sesion",                     api_sesion},
      {"/api/llamada",                    api_llamada},
      {"/api/input",                      api_input,                 GUARDED},
      {"/api/resolucion",                 api_resolucion},
      {"/api/resolucion/poner",           api_resolucion_poner,      GUARDED},
      {"/api/resolucion/restaurar",       api_resolucion_restaurar},
      {"/api/portapapeles/leer",          api_portapapeles_leer},
      {"/api/portapapeles/poner",         api_portapapeles_poner,    GUARDED},
      {"/api/portapapeles/escribir_local", api_portapapeles_poner},
      {"/api/ajustes",                    api_ajustes_guardar},
      {"/api/inicio_windows",             api_inicio_windows},
      {"/api/recientes/agregar",          api_recientes_agregar},
      {"/api/recientes/quitar",           api_recientes_quitar},
      {"/api/aviso",                      api_aviso},
      {"/api/accesos",                    api_accesos},
      {"/api/diag",                       api_diag},
      {"/api/abrir",                      api_abrir},
      {"/api/desinstalar",                api_desinstalar},
      {"/api/salir",                      api_salir,                 false,   exit_after_answer},
  };
  return ROUTES;
}
