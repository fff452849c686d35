// What every request of the local server reads: made once at start-up, never changed,
// shared by reference counting.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/exit_callback.h"
#include "http/route.h"

struct ServerState {
  std::string token;       // the per-run token, 32 lower-case hexadecimal characters
  std::string index_page;  // the index page with the token and the version filled in
  ExitCallback on_exit;    // the page's quit: the orderly exit that keeps the app window
  std::uint16_t port = 0;  // the listening port
  RouteTable routes;       // what the router serves
};

using SharedServerState = std::shared_ptr<const ServerState>;
