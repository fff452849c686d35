// The HTTP/1.1 listener on 127.0.0.1: an accept thread, and connection workers (four, and more
// while all are busy) that read each request of their connection, run the handler on it and
// write the answer back. This and http_server.cpp are the only code that knows the HTTP library.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/request.h"

// What the server does with each request.
using RequestWork = std::function<void(HttpRequest& request)>;

// What the server lets its clients hold.
struct HttpServerLimits {
  // Connections served at once. A connection beyond them takes the place of the one that has
  // waited longest for its next request; when every connection is inside a request, it is
  // closed at once. No thread is started for it either way.
  std::size_t max_connections = 64;
  // From the first byte of a request to the end of its header. Before that first byte a
  // connection may wait 120 s for its next request (Windows), then it is closed.
  std::chrono::milliseconds header_deadline{10000};
};

class HttpServer {
 public:
  struct Impl;
  explicit HttpServer(std::shared_ptr<Impl> impl);
  ~HttpServer();

  // Opens the port on 127.0.0.1 for this process alone (no address sharing) and starts
  // accepting. Port 0 takes any free port. Nothing when the port cannot be had; `error` then
  // says why.
  static std::shared_ptr<HttpServer> listen(std::uint16_t port, std::string* error = nullptr,
                                            const HttpServerLimits& limits = {});

  // The port actually listened on.
  std::uint16_t port() const;

  // Runs `work` for every request from now on, on the worker of the request's connection, and
  // returns once the server is closed. A connection reads its next request only after `work`
  // has returned; a handler that blocks holds up its own connection only, because a new
  // connection gets a new worker while all are busy. A `work` that throws closes the
  // connection. Called once.
  void serve(RequestWork work);

  // Stops accepting, ends every open connection and makes serve return. Idempotent.
  void close();

 private:
  std::shared_ptr<Impl> impl_;
};
