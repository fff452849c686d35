#include "http/router.h"

#include <string>

#include "http/gate.h"
#include "http/query.h"
#include "http/request_body.h"
#include "http/responses.h"
#include "http/server_state.h"

namespace {

// The route of that path in one list of the table; nothing when it has none.
template <class Route>
const Route* find_route(const std::vector<Route>& routes, std::string_view path) {
  for (const Route& route : routes) {
    if (route.path == path) return &route;
  }
  return nullptr;
}

// The capture page and the streams carry the token in the query parameter "t".
bool url_carries_token(std::string_view url, const ServerState& state) {
  const auto t = query_param(url, "t");
  return t && same_secret(*t, state.token);
}

void refuse_without_url_token(HttpRequest& request) {
  respond_plain(request, "{}", "application/json", 403);
}

void serve_page(HttpRequest& request, const ServerState& state, const PageRoute& page) {
  if (page.needs_token && !url_carries_token(request.url(), state)) {
    refuse_without_url_token(request);
    return;
  }
  if (page.cache == Caching::OneDay) {
    respond_static(request, page.file, page.content_type);
  } else {
    std::string body = page.make ? page.make(state, request.url()) : std::string(page.file);
    respond_plain(request, std::move(body), page.content_type, 200);
  }
}

void serve_stream(HttpRequest& request, const ServerState& state, const RequestRoute& route) {
  if (!url_carries_token(request.url(), state)) {
    refuse_without_url_token(request);
    return;
  }
  route.handler(request, state);
}

void answer_json_route(HttpRequest& request, const JsonRoute& route, const RouteCall& call) {
  if (route.guarded) {
    const RouteGuard guard = call.state.routes.guard;
    const std::optional<Json> refusal = guard ? guard() : Json{{"ok", false}};
    if (refusal) {
      respond_json(request, *refusal);
      return;
    }
  }
  respond_json(request, route.handler(call));
  if (route.after) route.after(call);
}

void route_get(HttpRequest& request, const ServerState& state) {
  const std::string_view path = url_path(request.url());
  const RouteTable& routes = state.routes;
  if (const PageRoute* page = find_route(routes.pages, path)) {
    serve_page(request, state, *page);
  } else if (const RequestRoute* stream = find_route(routes.streams, path)) {
    serve_stream(request, state, *stream);
  } else if (const JsonRoute* route = find_route(routes.get, path)) {
    const Json none;
    answer_json_route(request, *route, RouteCall{state, request.url(), none});
  } else {
    respond_plain(request, R"({"error":"no encontrado"})", "application/json", 404);
  }
}

void route_post(HttpRequest& request, const ServerState& state) {
  if (!has_request_token(request.headers(), state.token)) {
    // The body is left unread; the server closes the connection after this answer.
    respond_plain(request, R"({"ok":false,"msg":"token inválido"})", "application/json", 403);
    return;
  }
  const RequestDocument body = read_request_document(request);
  if (body.too_large) {
    // A cut body could parse as something else entirely (an empty document ends sessions or
    // empties the clipboard): the route is not called at all.
    respond_json(request, Json{{"ok", false}, {"msg", "La petición es demasiado grande."}});
    return;
  }
  if (body.too_many) {
    // Refused for the same reason: an empty document in its place would change state.
    respond_json(request,
                 Json{{"ok", false}, {"msg", "La petición tiene demasiados elementos."}});
    return;
  }
  const JsonRoute* route = find_route(state.routes.post, url_path(request.url()));
  if (!route) {
    respond_json(request, Json{{"ok", false}, {"msg", "acción desconocida"}});
    return;
  }
  answer_json_route(request, *route, RouteCall{state, request.url(), body.doc});
}

}  // namespace

void route_request(HttpRequest& request, const ServerState& state) {
  if (!passes_locality_gate(request.method(), request.headers())) {
    respond_plain(request, "solo local", "text/plain", 403);
    return;
  }
  if (request.method() == "GET") {
    route_get(request, state);
  } else if (request.method() == "POST") {
    route_post(request, state);
  } else {
    respond_plain(request, "", "text/plain", 405);
  }
}
