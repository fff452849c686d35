// A stand-in for an HTTP server in tests (another copy's local server, an update site): listens
// on a free port of 127.0.0.1, records each request it reads (everything up to the empty line)
// and answers as the test says. A connection whose first byte cannot begin a request (no
// capital letter: a TLS handshake, say) is recorded as it came and closed.
#pragma once
#include <utility>  // asio's headers need it first with GCC 12 in C++20 mode

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpStandin {
 public:
  struct Reply {
    std::string bytes;           // sent as they are
    bool hold_open = false;      // then keep the connection open, sending nothing more
    bool stop_listening = false; // then refuse every later connection
  };
  // Gets the request line's path.
  using Answer = std::function<Reply(const std::string& path)>;

  explicit HttpStandin(Answer answer)
      : answer_(std::move(answer)),
        acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {
    accept_next();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~HttpStandin() {
    io_.stop();
    thread_.join();
  }
  HttpStandin(const HttpStandin&) = delete;
  HttpStandin& operator=(const HttpStandin&) = delete;

  std::uint16_t port() const { return port_; }

  // Every request read so far, whole (request line and headers).
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // The first bytes of each connection that did not begin with a request.
  std::vector<std::string> not_http() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return not_http_;
  }
  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const std::string& r : requests()) {
      const auto a = r.find(' '), b = r.find(' ', a + 1);
      out.push_back(r.substr(a + 1, b - a - 1));
    }
    return out;
  }

 private:
  using tcp = boost::asio::ip::tcp;
  struct Connection {
    explicit Connection(boost::asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    boost::asio::streambuf in;
    std::string out;
  };

  void accept_next() {
    auto c = std::make_shared<Connection>(io_);
    acceptor_.async_accept(c->socket, [this, c](const boost::system::error_code& ec) {
      if (ec) return;
      read_request(c);
      accept_next();
    });
  }

  // Up to the empty line after the headers; everything at once when the first byte cannot begin
  // a request line.
  using Bytes = boost::asio::buffers_iterator<boost::asio::streambuf::const_buffers_type>;
  static std::pair<Bytes, bool> request_end(Bytes begin, Bytes end) {
    if (begin != end && (*begin < 'A' || *begin > 'Z')) return {end, true};
    static const std::string blank_line = "\r\n\r\n";
    const Bytes found = std::search(begin, end, blank_line.begin(), blank_line.end());
    if (found == end) return {end, false};
    return {found + static_cast<std::ptrdiff_t>(blank_line.size()), true};
  }

  void read_request(const std::shared_ptr<Connection>& c) {
    boost::asio::async_read_until(c->socket, c->in, request_end,
                                  [this, c](const boost::system::error_code& ec, std::size_t n) {
      if (ec) return;
      const std::string request(boost::asio::buffers_begin(c->in.data()),
                                boost::asio::buffers_begin(c->in.data()) + n);
      if (request[0] < 'A' || request[0] > 'Z') {
        std::lock_guard<std::mutex> lock(mutex_);
        not_http_.push_back(request);
        return;  // the last reference goes: the connection closes
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      const auto a = request.find(' '), b = request.find(' ', a + 1);
      Reply reply = answer_(request.substr(a + 1, b - a - 1));
      if (reply.stop_listening) acceptor_.close();
      c->out = std::move(reply.bytes);
      // Handed to the system whole, not 64 KiB at a time: under Wine every send costs a round
      // trip, and a large answer would take minutes.
      const auto whole = [](const boost::system::error_code& error, std::size_t) -> std::size_t {
        return error ? 0 : std::numeric_limits<std::size_t>::max();
      };
      boost::asio::async_write(c->socket, boost::asio::buffer(c->out), whole,
                               [this, c, hold_open = reply.hold_open](const boost::system::error_code&,
                                                                      std::size_t) {
        if (hold_open) {
          held_.push_back(c);
        } else {
          boost::system::error_code ignored;
          c->socket.shutdown(tcp::socket::shutdown_both, ignored);
          c->socket.close(ignored);
        }
      });
    });
  }

  Answer answer_;
  boost::asio::io_context io_;
  tcp::acceptor acceptor_;
  std::uint16_t port_ = acceptor_.local_endpoint().port();
  std::list<std::shared_ptr<Connection>> held_;  // only the io thread touches it
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::vector<std::string> not_http_;
  std::thread thread_;
};
