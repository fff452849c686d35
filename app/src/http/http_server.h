// The HTTP/1.1 listener on 127.0.0.1: an accept thread, connection workers (four, and more
// while all are busy) that read requests into one queue, and the answers written back. This
// and http_server.cpp are the only code that knows the HTTP library.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "http/request.h"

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

  // The next request from any connection, waiting while there is none; nothing once the
  // server is closed. A connection reads its next request only after this one is answered
  // and destroyed.
  std::unique_ptr<HttpRequest> next_request();

  // Stops accepting, ends every open connection and wakes next_request. Idempotent.
  void close();

 private:
  std::shared_ptr<Impl> impl_;
};
