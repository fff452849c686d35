// What the router sees of one HTTP request, and what it hands back as the answer. The server
// behind it (http_server.cpp) is the only code that knows the HTTP library.
#pragma once
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct HttpHeader {
  std::string name;
  std::string value;
};

// Headers in the order they arrived or are to be sent.
using HeaderList = std::vector<HttpHeader>;

// An answer whose whole body is known before it is sent.
struct HttpAnswer {
  int status = 200;
  HeaderList headers;
  std::string body;
};

// A body without a length known in advance (the PC-sound stream), read until it ends.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `capacity` bytes into `buffer`; 0 means the stream has ended.
  virtual std::size_t read(char* buffer, std::size_t capacity) = 0;
  // The same, but gives up with nothing when no byte came within `wait`, so that the server
  // can see meanwhile whether the client is still there. A source that never makes its reader
  // wait long need not override it.
  virtual std::optional<std::size_t> read_within(char* buffer, std::size_t capacity,
                                                 std::chrono::milliseconds) {
    return read(buffer, capacity);
  }
};

struct BodyRead {
  std::string bytes;        // what was read; on a read that failed part-way, what came before
  bool too_large = false;   // the body is longer than the limit (bytes is then empty)
};

// One request, used up by its one answer. Only the request's own thread touches it.
class HttpRequest {
 public:
  virtual ~HttpRequest() = default;
  virtual std::string_view method() const = 0;
  // The request target as sent: path and query string.
  virtual std::string_view url() const = 0;
  virtual const HeaderList& headers() const = 0;

  // Reads the body, at most `limit` bytes. A client that announced "Expect: 100-continue" is
  // told to go on first. Bytes past the limit are never read; the connection is then closed
  // after the answer, so they cannot be taken for a request.
  virtual BodyRead read_body(std::size_t limit) = 0;

  // Sends the answer; the server adds its own headers and frames the body. Only the first
  // answer counts; a failure to send is dropped.
  virtual void send(const HttpAnswer& answer) = 0;
  // Sends the status and headers, then the body read from `body` until it ends (chunked).
  virtual void send_stream(int status, const HeaderList& headers, ByteSource& body) = 0;
};
