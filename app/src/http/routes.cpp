#include "http/routes.h"

#include "embedded_files.h"
#include "main/app_info.h"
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

const std::vector<PageRoute>& page_routes() {
  // path                 content type  cache              file     page made per request
  static const std::vector<PageRoute> PAGES = {
      {"/",               HTML,         Caching::NoStore,  {},      index_page},
      {"/index.html",     HTML,         Caching::NoStore,  {},      index_page},
      {"/app.js",         SCRIPT,       Caching::NoStore,  APP_JS},
      {"/i18n.js",        SCRIPT,       Caching::NoStore,  I18N_JS},
      {"/captura",        HTML,         Caching::NoStore,  {},      capture_page, true},
  };
  return PAGES;
}

const std::vector<JsonRoute>& get_routes() {
  static const std::vector<JsonRoute> ROUTES = {
      {"/api/version", api_version},
  };
  return ROUTES;
}

const std::vector<JsonRoute>& post_routes() {
  static const std::vector<JsonRoute> ROUTES = {};
  return ROUTES;
}
