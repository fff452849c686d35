#include "web/http_get.h"

#include "web/secure_failure.h"

#include <utility>  // before asio: its awaitable header needs it under GCC 12

#include <boost/asio.hpp>
#include <boost/beast/core/string.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "test_support/http_standin.h"

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// A body that shows where each of its bytes stood.
std::string patterned(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
  return s;
}

constexpr std::size_t BIG_BODY = 300000;
constexpr std::size_t HUGE_BODY = HTTP_BODY_CAP + 3 * HTTP_PIECE_BYTES + 123;

// What the tests' server answers, by path: "/big" (200 with a 300,000-byte body), "/huge"
// (200 with a body past the in-memory cap), "/missing" (404 with a body), "/silent" (reads the
// request and never answers); anything else 200 "hola".
HttpStandin::Reply test_answer(const std::string& path) {
  const auto reply = [](std::string_view status, const std::string& body) {
    return HttpStandin::Reply{"HTTP/1.1 " + std::string(status) + "\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
  };
  if (path == "/big") return reply("200 OK", patterned(BIG_BODY));
  if (path == "/huge") return reply("200 OK", patterned(HUGE_BODY));
  if (path == "/missing") return reply("404 Not Found", "no está aquí");
  if (path == "/silent") return {"", true};
  return reply("200 OK", "hola");
}

// The stand-in server with those answers, and what each request carried.
class TestServer {
 public:
  struct Seen {
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
  };

  std::string url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(standin_.port()) + path;
  }

  std::vector<Seen> seen() const {
    std::vector<Seen> out;
    for (const std::string& request : standin_.requests()) {
      Seen seen;
      std::size_t line_end = request.find("\r\n");
      const std::string line = request.substr(0, line_end);
      const auto a = line.find(' '), b = line.find(' ', a + 1);
      seen.target = line.substr(a + 1, b - a - 1);
      while (line_end + 2 < request.size()) {
        const std::size_t start = line_end + 2;
        line_end = request.find("\r\n", start);
        const std::string header = request.substr(start, line_end - start);
        const auto colon = header.find(':');
        if (colon == std::string::npos) break;
        const auto value = header.find_first_not_of(' ', colon + 1);
        seen.headers.emplace_back(header.substr(0, colon),
                                  value == std::string::npos ? "" : header.substr(value));
      }
      out.push_back(std::move(seen));
    }
    return out;
  }

  // The first bytes of each connection that was not HTTP.
  std::vector<std::string> not_http() const { return standin_.not_http(); }

 private:
  HttpStandin standin_{test_answer};
};

// A port of 127.0.0.1 on which nothing listens.
std::uint16_t closed_port() {
  asio::io_context io;
  tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

// http_get on a thread of its own, so a call that hangs fails the test instead of blocking it.
Result<HttpResponse> get_within(const std::string& url, std::uint32_t timeout_ms, std::chrono::seconds limit) {
  auto promise = std::make_shared<std::promise<Result<HttpResponse>>>();
  auto result = promise->get_future();
  std::thread([=] { promise->set_value(http_get(url, {}, timeout_ms)); }).detach();
  if (result.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << "http_get did not return within " << limit.count() << " s";
    return Result<HttpResponse>::fail("hung");
  }
  return result.get();
}

const std::string CONNECT_HINT = " (no se pudo conectar: un firewall, antivirus o VPN lo está bloqueando)";

}  // namespace

TEST(HttpGet, ReadsABodyOfSeveralPieces) {
  TestServer server;
  const auto r = http_get(server.url("/big"), {{"Cache-Control", "no-cache"}}, 10000);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.value->status, 200);
  EXPECT_EQ(r.value->body, patterned(BIG_BODY));

  std::vector<std::size_t> pieces;
  std::string joined;
  const auto streamed = http_get(server.url("/big"), {}, 10000, [&](std::string_view piece) {
    pieces.push_back(piece.size());
    joined.append(piece);
    return true;
  });
  ASSERT_TRUE(streamed) << streamed.error;
  EXPECT_EQ(streamed.value->status, 200);
  EXPECT_EQ(streamed.value->body, "");  // the sink had it
  EXPECT_EQ(joined, patterned(BIG_BODY));
  EXPECT_GE(pieces.size(), 5u);
  for (const std::size_t size : pieces) {
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, HTTP_PIECE_BYTES);
  }
}

TEST(HttpGet, AnErrorStatusIsAnAnswerWithItsBody) {
  TestServer server;
  const auto r = http_get(server.url("/missing"), {}, 10000);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.value->status, 404);
  EXPECT_EQ(r.value->body, "no está aquí");
}

TEST(HttpGet, ASinkThatStopsEndsTheCallWithSuccess) {
  TestServer server;
  int pieces = 0;
  const auto r = http_get(server.url("/big"), {}, 10000, [&](std::string_view) {
    ++pieces;
    return false;
  });
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(pieces, 1);
  EXPECT_EQ(r.value->status, 200);
  EXPECT_EQ(r.value->body, "");
}

TEST(HttpGet, KeepsAtMostOnePiecePastTheCapInMemory) {
  TestServer server;
  const auto r = http_get(server.url("/huge"), {}, 30000);
  ASSERT_TRUE(r) << r.error;
  EXPECT_GT(r.value->body.size(), HTTP_BODY_CAP);
  EXPECT_LE(r.value->body.size(), HTTP_BODY_CAP + HTTP_PIECE_BYTES);
  EXPECT_EQ(r.value->body, patterned(HUGE_BODY).substr(0, r.value->body.size()));
}

TEST(HttpGet, TheUserAgentIsTakenOnceAndTheOtherHeadersSentInOrder) {
  TestServer server;
  ASSERT_TRUE(http_get(server.url("/a?x=1"), {{"USER-AGENT", "VantriSupport/0.4.3 (actualizaciones)"},
                                              {"Cache-Control", "no-cache"},
                                              {"user-agent", "second"},
                                              {"X-Orden", "2"}},
                       10000));
  ASSERT_TRUE(http_get(server.url(""), {}, 10000));
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/a?x=1");
  std::vector<std::string> agents, extra;
  for (const auto& [name, value] : seen[0].headers) {
    if (boost::beast::iequals(name, "User-Agent")) agents.push_back(value);
    if (name == "Cache-Control" || name == "X-Orden") extra.push_back(name + "=" + value);
  }
  EXPECT_EQ(agents, std::vector<std::string>{"VantriSupport/0.4.3 (actualizaciones)"});
  EXPECT_EQ(extra, (std::vector<std::string>{"Cache-Control=no-cache", "X-Orden=2"}));

  EXPECT_EQ(seen[1].target, "/");  // no path asks for "/"
  std::string agent;
  for (const auto& [name, value] : seen[1].headers) {
    if (boost::beast::iequals(name, "User-Agent")) agent = value;
  }
  EXPECT_EQ(agent, "VantriControl");
}

TEST(HttpGet, AnHttpsAddressSpeaksTlsToItsPort) {
  TestServer server;  // a plain server: it sees the TLS handshake and cannot answer it
  const auto r = http_get(server.url("/", "https"), {}, 5000);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error.rfind("error de red ", 0), 0u) << r.error;
  const auto not_http = server.not_http();
  ASSERT_FALSE(not_http.empty());
  ASSERT_FALSE(not_http[0].empty());
  EXPECT_EQ(not_http[0][0], '\x16');  // a TLS handshake record
}

TEST(HttpGet, NetworkFailuresGiveTheirSpanishTexts) {
  const auto refused = http_get("http://127.0.0.1:" + std::to_string(closed_port()) + "/", {}, 5000);
  EXPECT_EQ(refused.error, "error de red 12029" + CONNECT_HINT);
  // The reserved .invalid domain never resolves, and is refused without leaving the machine.
  const auto unknown = http_get("http://vantri-test.invalid/feed.json", {}, 5000);
  EXPECT_EQ(unknown.error, "error de red 12007 (no se encontró el servidor (DNS): revisa tu internet o el DNS)");
  EXPECT_EQ(http_get("ftp://127.0.0.1/", {}, 5000).error, "URL no válida");
  EXPECT_EQ(http_get("http://127.0.0.1:99999/", {}, 5000).error, "URL no válida");
}

TEST(HttpGet, AServerThatNeverAnswersEndsAtTheTimeOut) {
  TestServer server;
  const auto r = get_within(server.url("/silent"), 1500, std::chrono::seconds(20));
  // Wine's WinHTTP reports the socket's own time-out code where Windows reports 12002.
  const std::string timeout_text = "error de red 12002 (tardó demasiado en responder: revisa tu internet)";
  EXPECT_TRUE(r.error == timeout_text || r.error == "error de red 10060") << r.error;
}

// Wine gives no secure-failure notification (a self-signed local server fails with 12157 and
// no flags): the callback is fed as WinHTTP would feed it.
TEST(NetworkErrorText, ARefusedSecureConnectionNamesItsCauseFromThisThreadsFlags) {
  DWORD flags = 0x20 | 0x8;  // date and authority: the date wins
  secure_failure_callback(nullptr, 0, WINHTTP_CALLBACK_STATUS_SECURE_FAILURE, &flags, sizeof flags);
  SetLastError(12175);
  EXPECT_EQ(network_error_text(),
            "error de red 12175 (conexión segura rechazada: la fecha y hora de tu PC están mal: corrígelas en "
            "Configuración → Hora e idioma → Sincronizar ahora)");

  // Another thread's request has flags of its own.
  std::string other;
  std::thread([&] {
    SetLastError(12175);
    other = network_error_text();
  }).join();
  EXPECT_EQ(other, "error de red 12175 (conexión segura rechazada: falló la conexión segura: revisa la fecha y hora "
                   "de tu PC y si el antivirus revisa conexiones HTTPS)");

  // Other notifications, or one too short to hold the flags, change nothing.
  DWORD authority = 0x8;
  secure_failure_callback(nullptr, 0, WINHTTP_CALLBACK_STATUS_REQUEST_ERROR, &authority, sizeof authority);
  secure_failure_callback(nullptr, 0, WINHTTP_CALLBACK_STATUS_SECURE_FAILURE, &authority, 2);
  secure_failure_callback(nullptr, 0, WINHTTP_CALLBACK_STATUS_SECURE_FAILURE, nullptr, 4);
  EXPECT_EQ(secure_failure_flags(), 0x28u);

  // Every request starts with none.
  TestServer server;
  ASSERT_TRUE(http_get(server.url("/"), {}, 5000));
  EXPECT_EQ(secure_failure_flags(), 0u);
}
