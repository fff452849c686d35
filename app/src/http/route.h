// What a route of the local server is. The router (router.cpp) looks routes up in the table
// that the server state carries; the program's table is made in api/routes.cpp.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/request.h"
#include "sys/json.h"

struct ServerState;

// What a JSON route is given.
struct RouteCall {
  const ServerState& state;
  std::string_view url;  // the whole request target, for routes that read a query parameter
  const Json& body;      // the POST's request document (read with sys/json_fields.h); null for GET
};

using JsonHandler = Json (*)(const RouteCall& call);
// Work that runs once the answer has been sent (the exit route ends the program then).
using AfterAnswer = void (*)(const RouteCall& call);

struct JsonRoute {
  std::string_view path;
  JsonHandler handler;
  bool guarded = false;  // refused unless the table's guard lets it through
  AfterAnswer after = nullptr;
};

enum class Caching { NoStore, OneDay };

// A page made for one request (the index page, the capture page).
using PageMaker = std::string (*)(const ServerState& state, std::string_view url);

struct PageRoute {
  std::string_view path;
  std::string_view content_type;
  Caching cache;
  std::string_view file;     // a built-in file served as it is...
  PageMaker make = nullptr;  // ...or the page made for this request
  bool needs_token = false;  // only when the query parameter "t" is the token
};

// A GET route that answers through the request itself (a stream); only when the query
// parameter "t" is the token.
using RequestHandler = void (*)(HttpRequest& request, const ServerState& state);
struct RequestRoute {
  std::string_view path;
  RequestHandler handler;
};

// Asked before a guarded route runs: nothing lets it run, an answer is given in its place.
using RouteGuard = std::optional<Json> (*)();

struct RouteTable {
  std::vector<PageRoute> pages;
  std::vector<RequestRoute> streams;
  std::vector<JsonRoute> get;
  std::vector<JsonRoute> post;
  RouteGuard guard = nullptr;  // none: every guarded route is refused
};
