// The request loop: every request runs on the worker of its connection (http_server.h), so a
// handler may block (the mailbox waits up to 15 s, the sound stream lasts as long as the page
// reads it) without holding up any other connection.
#pragma once
#include <memory>

#include "http/http_server.h"
#include "http/request.h"
#include "http/server_state.h"

// Runs `work` for every request until the server is closed, then closes it and returns. What
// a request's `work` throws is logged with the request's path, and its connection is closed.
void run_request_loop(HttpServer& server, const RequestWork& work);

// Thread body of the program's loop: every request goes to handle_request.
void http_accept_loop(std::shared_ptr<HttpServer> server, SharedServerState state);

// Routes one request.
void handle_request(HttpRequest& request, const SharedServerState& state);
