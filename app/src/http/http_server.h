// The HTTP/1.1 listener on 127.0.0.1: an accept thread, and connection workers (four, and more
// while all are busy) that read each request of their connection, run the handler on it and
// write the answer back. This and http_server.cpp are the only code that knows the HTTP library.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/request.h"

// What the server does with each request.
using RequestWork = std::function<void(HttpRequest& request)>;

class HttpServer {
 public:
  struct Impl;
  explicit HttpServer(std::shared_ptr<Impl> impl);
  ~HttpServer();

  // Opens the port on 127.0.0.1 for this process alone (no address sharing) and starts
  // accepting. Port 0 takes any free port. Nothing when the port cannot be had; `error` then
  // says why.
  static std::shared_ptr<HttpServer> listen(std::uint16_t port, std::string* error = nullptr);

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
