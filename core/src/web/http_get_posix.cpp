// The native build's http_get, for tests that run the updater against a local server: plain
// HTTP over Boost.Beast with the same time-outs, sink and cap as the Windows client, and its
// failures reported with the WinHTTP codes the Windows client would give for them. No TLS.
#include "http_get.h"

#include <utility>  // before asio: its awaitable header needs it under GCC 12

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <limits>

#include "web/network_error.h"
#include "web/url.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// WinHTTP's codes for the same failures.
constexpr std::uint32_t TIMEOUT = 12002;
constexpr std::uint32_t NAME_NOT_RESOLVED = 12007;
constexpr std::uint32_t CANNOT_CONNECT = 12029;
constexpr std::uint32_t CONNECTION_ERROR = 12030;

std::string failure(std::uint32_t code) { return network_error_description(code, 0); }

// Runs one asynchronous step to its end, bounded by the stream's time-out.
class Steps {
 public:
  Steps(beast::tcp_stream& stream, std::uint32_t timeout_ms)
      : stream_(stream), timeout_(std::chrono::milliseconds(timeout_ms)) {}

  template <class Start>
  error_code run(Start start) {
    error_code result;
    stream_.expires_after(timeout_);
    start([&result](error_code ec, auto&&...) { result = ec; });
    auto& io = static_cast<asio::io_context&>(stream_.get_executor().context());
    io.restart();
    io.run();
    return result;
  }

 private:
  beast::tcp_stream& stream_;
  std::chrono::milliseconds timeout_;
};


std::uint32_t code_of(const error_code& ec) {
  if (ec == beast::error::timeout) return TIMEOUT;
  if (ec == asio::error::connection_refused) return CANNOT_CONNECT;
  return CONNECTION_ERROR;
}

}  // namespace

std::string network_error_text() { return failure(CONNECTION_ERROR); }

Result<HttpResponse> http_get(const std::string& url, const std::vector<HeaderPair>& headers,
                              std::uint32_t timeout_ms, const ChunkSink& sink) {
  using R = Result<HttpResponse>;
  const auto parts = split_url(url);
  if (!parts) return R::fail(parts.error);
  if (parts.value->secure) return R::fail("https no está disponible en esta compilación");

  asio::io_context io;
  error_code ec;
  const auto endpoints = tcp::resolver(io).resolve(parts.value->host, std::to_string(parts.value->port), ec);
  if (ec) return R::fail(failure(NAME_NOT_RESOLVED));

  beast::tcp_stream stream(io);
  Steps steps(stream, timeout_ms);
  if ((ec = steps.run([&](auto done) { stream.async_connect(endpoints, done); }))) return R::fail(failure(code_of(ec)));

  http::request<http::empty_body> request(http::verb::get, parts.value->path, 11);
  request.set(http::field::host, parts.value->host);
  request.set(http::field::user_agent, agent_name(headers));
  for (const HeaderPair& h : headers) {
    if (is_not_user_agent(h)) request.insert(h.first, h.second);
  }
  if ((ec = steps.run([&](auto done) { http::async_write(stream, request, done); }))) return R::fail(failure(code_of(ec)));

  beast::flat_buffer buffer;
  http::response_parser<http::buffer_body> parser;
  // No limit of the parser's own (boost::none would refuse every body): the caller caps it.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  if ((ec = steps.run([&](auto done) { http::async_read_header(stream, buffer, parser, done); }))) {
    return R::fail(failure(code_of(ec)));
  }
  HttpResponse response;
  response.status = static_cast<std::uint16_t>(parser.get().result_int());

  std::string piece(HTTP_PIECE_BYTES, '\0');
  while (!parser.is_done()) {
    parser.get().body().data = piece.data();
    parser.get().body().size = piece.size();
    ec = steps.run([&](auto done) { http::async_read_some(stream, buffer, parser, done); });
    if (ec == http::error::need_buffer) ec = {};
    if (ec) return R::fail(failure(code_of(ec)));
    const std::size_t got = piece.size() - parser.get().body().size;
    if (got == 0) continue;
    const std::string_view data(piece.data(), got);
    if (sink) {
      if (!sink(data)) break;
    } else {
      response.body.append(data);
      if (response.body.size() > HTTP_BODY_CAP) break;
    }
  }
  return R::ok(std::move(response));
}
