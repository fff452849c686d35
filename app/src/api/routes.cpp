/*
 * Builds the table of routes that both builds answer: pages, the sound stream, and JSON routes by
 * GET and POST. A page row names either embedded bytes or a function that makes the page from the
 * server state and the URL. A JSON row names a handler and may add a guard flag and a function to
 * run after the answer. The rows only declare; the router does the matching and the token checks.
 */
#include "api/routes.h"

#include "api/handlers.h"
#include "base/app_info.h"
#include "embedded_files.h"
#include "http/query.h"
#include "http/server_state.h"
#include "manual/manual_reply.h"
#include "sys/text.h"

namespace {

constexpr std::string_view HTML = "text/html; charset=utf-8";
constexpr std::string_view SCRIPT = "text/javascript; charset=utf-8";

// The URL goes unread: the page text is already finished in the server state.
std::string index_page(const ServerState& state, std::string_view) { return state.index_page; }

std::string capture_page(const ServerState& state, std::string_view) {
  // Works on a fresh copy, so the embedded page keeps its __TOKEN__ marks for the next request.
  // The result carries the token, and the true at the end of the /captura row makes the router
  // refuse a request without it.
  return replace_all(std::string(CAPTURE_HTML), "__TOKEN__", state.token);
}

// The manual and its print page in the language of the query parameter "lang" (the empty text
// when absent, which gives the Spanish manual).
std::string manual_language_asked(std::string_view url) { return query_param(url, "lang").value_or(""); }

// The language code is passed on as asked: "EN" is not turned into "en" and so gets the Spanish
// manual.
std::string manual_page(const ServerState&, std::string_view url) {
  return manual_print_page(manual_language_asked(url));
}

Json api_manual(const RouteCall& call) { return manual_json(manual_language_asked(call.url)); }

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
      {"/manual/imprimir", HTML,        Caching::NoStore,  {},      manual_page},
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
      {"/api/ajustes",                    api_settings},
      {"/api/version",                    api_version},
      {"/api/manual",                     api_manual},
      {"/api/update",                     api_update},
  };
  // Only the exit row fills the last two columns. Its false, which the other rows leave out, is
  // there to reach exit_after_answer, which must run after the answer so that the page still gets
  // it.
  table.post = {
      // path                             handler                    guard    after the answer
      {"/api/identidad",                  api_identity},
      {"/api/id/nuevo",                   api_new_id},
      {"/api/verificar",                  api_check_password},
      {"/api/clave/nueva",                api_new_password},
      {"/api/clave/poner",                api_set_password},
      {"/api/codigo_llamada",             api_call_code},
      {"/api/sesion",                     api_session},
      {"/api/llamada",                    api_call},
      {"/api/captura",                    api_capture},
      {"/api/buzon/leer",                 api_mailbox_read},
      {"/api/buzon/poner",                api_mailbox_post},
      {"/api/ajustes",                    api_settings_save},
      {"/api/recientes/agregar",          api_recent_add},
      {"/api/recientes/quitar",           api_recent_remove},
      {"/api/diag",                       api_diag},
      {"/api/update",                     api_update_action},
      {"/api/salir",                      api_quit,                 false,   exit_after_answer},
  };
  // No row here is guarded, but the Windows build adds guarded rows to a copy of this table, and
  // they rely on this guard.
  table.guard = control_guard;
  return table;
}
