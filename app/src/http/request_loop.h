// The request loop: takes the server's requests one by one and gives each a thread of its own,
// so that a handler may block (the mailbox waits up to 15 s, the sound stream lasts as long as
// the page reads it) without holding up any other request.
#pragma once
#include <functional>
#include <memory>

#include "http/http_server.h"
#include "http/request.h"
#include "http/server_state.h"

using RequestWork = std::function<void(HttpRequest& request)>;

// Runs `work` for every request on a new detached thread, which owns the request and a copy of
// `work`. No exception leaves a request thread. Returns when the server's queue fails (the
// server was closed), after closing the server.
void run_request_loop(HttpServer& server, const RequestWork& work);

// Thread body of the program's loop: every request goes to handle_request.
void http_accept_loop(std::shared_ptr<HttpServer> server, SharedServerState state);

// One request thread: routes the request, then drops its state reference.
void handle_request(HttpRequest& request, const SharedServerState& state);
