// The native build's client against a local server: bodies by length, by chunks and up to the
// close, pieces and the sink, statuses, the agent, and the failures it reports.
#include <gtest/gtest.h>

#include "test_support/http_standin.h"
#include "web/http_get.h"

namespace {

// Adds the blank line that ends the headers, so `head` comes without a trailing line break.
std::string reply(const std::string& head, const std::string& body) { return head + "\r\n\r\n" + body; }

TEST(HttpGetNative, BodiesAndStatuses) {
  const std::string big(200000, 'b');
  HttpStandin server([&](const std::string& path) -> HttpStandin::Reply {
    if (path == "/length") return {reply("HTTP/1.1 200 OK\r\nContent-Length: 5", "hello")};
    if (path == "/missing") return {reply("HTTP/1.1 404 Not Found\r\nContent-Length: 4", "nope")};
    // Two chunks of 3 and 2 bytes, then the zero-size chunk that ends the body; decoded, they give
    // "abcde".
    if (path == "/chunked") return {reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked", "3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n")};
    // With neither a length nor chunks, only the closing of the connection ends this body.
    if (path == "/close") return {reply("HTTP/1.1 200 OK\r\nConnection: close", "until the end")};
    return {reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(big.size()), big)};
  });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* path;
    std::uint16_t status;
    std::string body;
  };
  const Case cases[] = {
      {"/length", 200, "hello"}, {"/missing", 404, "nope"}, {"/chunked", 200, "abcde"},
      {"/close", 200, "until the end"}, {"/big", 200, big},
  };
  for (const Case& c : cases) {
    const Result<HttpResponse> r = http_get(base + c.path, {{"User-Agent", "Prueba/1"}, {"X-A", "b"}}, 5000);
    ASSERT_TRUE(r) << c.path << ": " << r.error;
    EXPECT_EQ(r.value->status, c.status) << c.path;
    EXPECT_EQ(r.value->body, c.body) << c.path;
  }
  // The first stored request is the one for "/length", sent with both headers.
  const std::string request = server.requests().at(0);
  EXPECT_NE(request.find("User-Agent: Prueba/1\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("X-A: b\r\n"), std::string::npos) << request;

  std::vector<std::size_t> pieces;
  const Result<HttpResponse> streamed = http_get(base + "/big", {}, 5000, [&](std::string_view piece) {
    pieces.push_back(piece.size());
    return true;
  });
  ASSERT_TRUE(streamed) << streamed.error;
  EXPECT_TRUE(streamed.value->body.empty());
  // Only the total is compared: how the 200,000 bytes split depends on the reads, though at 65,536
  // a piece it takes at least four.
  std::size_t total = 0;
  for (std::size_t n : pieces) {
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, HTTP_PIECE_BYTES);
    total += n;
  }
  EXPECT_EQ(total, big.size());

  int calls = 0;
  // `++calls < 1` is already false on the first piece (1 < 1), so the sink stops there, and the
  // call still succeeds with its status.
  const Result<HttpResponse> stopped = http_get(base + "/big", {}, 5000, [&](std::string_view) { return ++calls < 1; });
  ASSERT_TRUE(stopped);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(stopped.value->status, 200);
}

TEST(HttpGetNative, Failures) {
  EXPECT_EQ(http_get("ftp://127.0.0.1/", {}, 1000).error, "URL no válida");
  EXPECT_EQ(http_get("https://127.0.0.1:1/", {}, 1000).error, "https no está disponible en esta compilación");
  // Relies on nothing listening on port 1: the connection is refused, which the client maps to
  // 12029.
  EXPECT_TRUE(http_get("http://127.0.0.1:1/", {}, 1000).error.starts_with("error de red 12029 ("));
  // A `true` second field makes the server hold its answer, so the 300 ms limit expires while
  // waiting for the headers and gives 12002.
  HttpStandin silent([](const std::string&) { return HttpStandin::Reply{"", true}; });
  EXPECT_TRUE(http_get("http://127.0.0.1:" + std::to_string(silent.port()) + "/", {}, 300).error.starts_with("error de red 12002 ("));
}

}  // namespace
