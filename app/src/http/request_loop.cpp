/*
 * Connects the server's loop to the router: each request passes through a wrapper that logs what
 * its work throws, then reaches the routes with the shared state.
 */
#include "http/request_loop.h"

#include <exception>
#include <string>

#include "base/log.h"
#include "http/query.h"
#include "http/router.h"

namespace {

// Runs the work; what it throws is logged and thrown on, so the server closes the connection.
void run_logged(HttpRequest& request, const RequestWork& work) {
  try {
    work(request);
  } catch (const std::exception& e) {
    log_line("Error al atender " + std::string(url_path(request.url())) + ": " + e.what());
    throw;
  } catch (...) {
    // Something thrown that is not a std::exception carries no text to log, so only the path is
    // written.
    log_line("Error al atender " + std::string(url_path(request.url())));
    throw;
  }
}

}  // namespace

void run_request_loop(HttpServer& server, const RequestWork& work) {
  // The lambda holds its own copy of the work.
  server.serve([work](HttpRequest& request) { run_logged(request, work); });
  server.close();
}

// Taking the server by value keeps it alive until the loop has returned, even if the caller lets
// go of its pointer.
void http_accept_loop(std::shared_ptr<HttpServer> server, SharedServerState state) {
  run_request_loop(*server, [state](HttpRequest& request) { handle_request(request, state); });
}

void handle_request(HttpRequest& request, const SharedServerState& state) {
  route_request(request, *state);
}
