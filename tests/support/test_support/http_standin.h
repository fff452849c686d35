// A stand-in for another copy's local server in tests: listens on a free port of 127.0.0.1,
// records each request it reads (everything up to the empty line) and answers as the test says.
#pragma once
#include <utility>  // asio's headers need it first with GCC 12 in C++20 mode

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <cstdint>
#include <functional>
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

  void read_request(const std::shared_ptr<Connection>& c) {
    boost::asio::async_read_until(c->socket, c->in, "\r\n\r\n",
                                  [this, c](const boost::system::error_code& ec, std::size_t n) {
      if (ec) return;
      const std::string request(boost::asio::buffers_begin(c->in.data()),
                                boost::asio::buffers_begin(c->in.data()) + n);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
      }
      const auto a = request.find(' '), b = request.find(' ', a + 1);
      const Reply reply = answer_(request.substr(a + 1, b - a - 1));
      if (reply.stop_listening) acceptor_.close();
      c->out = reply.bytes;
      boost::asio::async_write(c->socket, boost::asio::buffer(c->out),
                               [this, c, reply](const boost::system::error_code&, std::size_t) {
        if (reply.hold_open) {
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
  std::thread thread_;
};
