/*
 * Drives local_http_get over real loopback connections, with an HttpStandin server that gives a
 * scripted reply and records what it was asked. The tests pin down the request text, the untouched
 * answer with status line and headers, the size cap, the result when a server stalls or is absent,
 * and the repair of bad UTF-8.
 */
#include "main/local_http_get.h"

#include <gtest/gtest.h>

#include "test_support/http_standin.h"

namespace {

// A port that nothing listens on: one the system gave out and took back.
std::uint16_t closed_port() {
  // Binding to port 0 makes the system choose a free port. The acceptor closes when the function
  // returns, so a later connection to that number is refused.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::address_v4::loopback(), 0});
  return a.local_endpoint().port();
}

}  // namespace

TEST(LocalHttpGet, SendsAnHttp10RequestAndGivesTheWholeAnswerUntilTheServerCloses) {
  const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"app\":\"x\"}";
  HttpStandin server([&](const std::string&) { return HttpStandin::Reply{answer}; });
  EXPECT_EQ(local_http_get(server.port(), "/api/version"), answer);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], "GET /api/version HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST(LocalHttpGet, NothingWhenNoServerListens) {
  EXPECT_EQ(local_http_get(closed_port(), "/api/version"), std::nullopt);
}

TEST(LocalHttpGet, ReadsAtMost64KiB) {
  // 200000 bytes are well past the cap, so the cap ends the read and not the end of the reply.
  HttpStandin server([](const std::string&) { return HttpStandin::Reply{std::string(200000, 'a')}; });
  const auto got = local_http_get(server.port(), "/");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), LOCAL_GET_MAX_BYTES);
}

TEST(LocalHttpGet, AServerThatStallsGivesWhatArrivedOnceAReadTimesOut) {
  HttpStandin server([](const std::string&) { return HttpStandin::Reply{"HTTP/1.0 200", true}; });
  EXPECT_EQ(local_http_get(server.port(), "/api/version"), "HTTP/1.0 200");
}

TEST(LocalHttpGet, InvalidUtf8BecomesReplacementCharacters) {
  HttpStandin server([](const std::string&) { return HttpStandin::Reply{"ok \xff\xfe end"}; });
  // The bytes FF and FE can't occur in UTF-8. Each one becomes its own U+FFFD, written EF BF BD,
  // so two bad bytes give two marks.
  EXPECT_EQ(local_http_get(server.port(), "/"), "ok \xEF\xBF\xBD\xEF\xBF\xBD end");
}
