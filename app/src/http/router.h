// The router every request runs through: the locality gate, the method split, the token of
// POSTs, the body, then the route of the table that the state carries.
#pragma once
#include "http/request.h"
#include "http/server_state.h"

// Answers the request exactly once.
void route_request(HttpRequest& request, const ServerState& state);
