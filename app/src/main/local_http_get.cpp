#include "main/local_http_get.h"

#include <algorithm>
#include <utility>  // asio's headers need it first with GCC 12 in C++20 mode

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "sys/text.h"

namespace {

namespace net = boost::asio;
using net::ip::tcp;
using boost::system::error_code;

// Runs the one operation started on `io` for at most `limit`. When it has not finished by
// then, closing the socket cancels it, and its handler runs with an error before this returns.
void run_with_limit(net::io_context& io, tcp::socket& socket, std::chrono::milliseconds limit) {
  io.restart();
  io.run_for(limit);
  if (io.stopped()) return;
  error_code ignored;
  socket.close(ignored);
  io.restart();
  io.run();
}

}  // namespace

std::optional<std::string> local_http_get(std::uint16_t port, std::string_view path) {
  net::io_context io;
  tcp::socket socket(io);
  const tcp::endpoint peer(net::ip::address_v4::loopback(), port);

  error_code ec = net::error::would_block;
  socket.async_connect(peer, [&](const error_code& e) { ec = e; });
  run_with_limit(io, socket, LOCAL_GET_CONNECT_TIMEOUT);
  if (ec || !socket.is_open()) return std::nullopt;

  const std::string request =
      "GET " + std::string(path) + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
  ec = net::error::would_block;
  net::async_write(socket, net::buffer(request), [&](const error_code& e, std::size_t) { ec = e; });
  run_with_limit(io, socket, LOCAL_GET_READ_TIMEOUT);
  if (ec) return std::nullopt;

  // Whatever arrived before the peer closed, a read failed or timed out, or the cap was reached.
  std::string answer;
  char buffer[4096];
  while (answer.size() < LOCAL_GET_MAX_BYTES) {
    const std::size_t room = std::min(sizeof buffer, LOCAL_GET_MAX_BYTES - answer.size());
    std::size_t got = 0;
    ec = net::error::would_block;
    socket.async_read_some(net::buffer(buffer, room), [&](const error_code& e, std::size_t n) {
      ec = e;
      got = n;
    });
    run_with_limit(io, socket, LOCAL_GET_READ_TIMEOUT);
    answer.append(buffer, got);
    if (ec) break;
  }
  error_code ignored;
  socket.close(ignored);
  return utf8_replace_invalid(answer);
}
