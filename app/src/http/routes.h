// The local API's route tables: the pages and files the page loads, and the JSON routes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "http/server_state.h"
#include "sys/json.h"

// What a JSON route is given.
struct RouteCall {
  const ServerState& state;
  std::string_view url;  // the whole request target, for routes that read a query parameter
  const Json& body;      // the POST's request document (read with http/fields.h); null for GET
};

using JsonHandler = Json (*)(const RouteCall& call);
// Work that runs once the answer has been sent (the exit route ends the program then).
using AfterAnswer = void (*)(const RouteCall& call);

struct JsonRoute {
  std::string_view path;
  JsonHandler handler;
  bool guarded = false;  // refused unless a host session allows control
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

const std::vector<PageRoute>& page_routes();
const std::vector<JsonRoute>& get_routes();
const std::vector<JsonRoute>& post_routes();
