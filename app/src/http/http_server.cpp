// The one source file that uses Boost.Beast and Asio (a file with Beast takes long to compile).
//
// Each connection is served by one worker thread with blocking calls: it reads a request's
// header, runs the handler on it (which reads the body itself and answers), then reads the next
// request on the same connection (keep-alive) or closes it. A slow handler only ever holds its
// own connection: a new connection gets a new worker while all are busy. Handing each request
// to a thread of its own instead cost two thread switches per request, under Wine a large share
// of a small request's time.
#include "http/http_server.h"

#include <utility>  // asio's headers need it first with GCC 12 in C++20 mode

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/socket.h>
#endif

#include "base/log.h"
#include "http/accept_failures.h"
#include "http/gate.h"
#include "sys/detached.h"
#include "sys/slim_sync.h"
#include "sys/text.h"

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;

namespace {

constexpr std::size_t STANDING_WORKERS = 4;
constexpr std::uint32_t HEADER_LIMIT = 32 * 1024;
// No request body is refused while the header is read; read_body applies the caller's limit.
constexpr std::uint64_t NO_BODY_LIMIT_YET = std::uint64_t(1) << 62;
// A connection silent for this long between requests (or within a body) is closed.
constexpr int IDLE_READ_TIMEOUT_MS = 120000;
// Before closing a connection the client may still be writing to, the server waits this long
// for the client to finish, so that the answer is not lost to a reset.
constexpr auto LINGER_TIME = std::chrono::seconds(2);
constexpr std::size_t STREAM_PIECE = 16 * 1024;
// While a stream has nothing to send, the server looks this often whether its client is gone.
constexpr auto CLIENT_CHECK_INTERVAL = std::chrono::milliseconds(250);
constexpr std::size_t READ_BUFFER_BYTES = 64 * 1024;

using RequestParser = http::request_parser<http::string_body>;

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string http_date() {
  using namespace std::chrono;
  static constexpr std::array<const char*, 7> DAYS = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr std::array<const char*, 12> MONTHS = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
                DAYS[weekday{day}.c_encoding()], static_cast<unsigned>(date.day()),
                MONTHS[static_cast<unsigned>(date.month()) - 1], static_cast<int>(date.year()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

// The server's own headers, after the responder's.
template <class Message>
void add_server_headers(Message& message) {
  message.insert("Date", http_date());
  message.insert("Server", "VantriSupport");
}

// The socket and what was read past the last request.
class Connection {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Connection(tcp::socket s) : socket(std::move(s)) {
    // Reads take as much as this holds: each read is a system call (under Wine a round trip to
    // the Wine server), and an empty buffer would start with reads of 512 bytes.
    buffer.reserve(READ_BUFFER_BYTES);
  }
  tcp::socket socket;
  beast::flat_buffer buffer;
  // Guarded by the server's mutex: whether the connection waits for a request's header, and
  // since when; whether it has been told to end to make room for another.
  bool waiting_for_header = false;
  Clock::time_point waiting_since{};
  bool evicted = false;
};

// Ends a connection from another thread than the one that reads it: the client sees the end,
// and a read blocked on the socket returns. Under Wine a shutdown alone does not end a blocked
// read; cancelling the socket's I/O does (it leaves the handle open, so it cannot be reused
// under the reading thread).
void end_from_elsewhere(tcp::socket& socket) {
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_both, ec);
#ifdef _WIN32
  const SOCKET handle = socket.native_handle();
  CancelIoEx(reinterpret_cast<HANDLE>(handle), nullptr);
#endif
}

// Waits until the socket has something to read (or has been shut down); false when the time
// ran out first.
bool wait_readable(tcp::socket& socket, std::chrono::milliseconds limit) {
  const auto ms = std::max<std::int64_t>(limit.count(), 0);
#ifdef _WIN32
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket.native_handle(), &readable);
  timeval timeout{static_cast<long>(ms / 1000), static_cast<long>(ms % 1000 * 1000)};
  return select(0, &readable, nullptr, nullptr, &timeout) > 0;
#else
  pollfd entry{socket.native_handle(), POLLIN, 0};
  return poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(ms, 1 << 30))) > 0;
#endif
}

constexpr std::string_view HEADER_END = "\r\n\r\n";

// Reads into the connection's buffer until it holds a whole request header (or more than the
// header limit, which the parser then refuses). The first read waits as long as the socket lets
// it (the idle time); once the request has begun, the rest of its header must come within the
// deadline. A header that is there already costs no system call.
beast::error_code read_header_bytes(Connection& c, std::chrono::milliseconds deadline) {
  using Clock = Connection::Clock;
  std::optional<Clock::time_point> ends;
  std::size_t searched = 0;  // bytes known to hold no header end
  while (true) {
    const auto data = c.buffer.data();
    const std::string_view held(static_cast<const char*>(data.data()), data.size());
    if (held.find(HEADER_END, searched) != std::string_view::npos) return {};
    if (held.size() > HEADER_LIMIT) return {};
    searched = held.size() < HEADER_END.size() ? 0 : held.size() - (HEADER_END.size() - 1);
    if (!held.empty() && !ends) ends = Clock::now() + deadline;
    if (ends) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*ends - Clock::now());
      if (!wait_readable(c.socket, left)) return net::error::timed_out;
    }
    beast::error_code ec;
    const std::size_t n = c.socket.read_some(c.buffer.prepare(READ_BUFFER_BYTES), ec);
    if (ec) return ec;
    c.buffer.commit(n);
  }
}

// Sockets are not handed to the programs this one starts, which would otherwise keep the port
// or a connection open after the program has ended.
void keep_from_children([[maybe_unused]] auto& socket) {
#ifdef _WIN32
  const SOCKET handle = socket.native_handle();
  SetHandleInformation(reinterpret_cast<HANDLE>(handle), HANDLE_FLAG_INHERIT, 0);
#endif
}

void prepare_connection(tcp::socket& socket) {
  beast::error_code ec;
  socket.set_option(tcp::no_delay(true), ec);
  keep_from_children(socket);
#ifdef _WIN32
  const DWORD timeout = IDLE_READ_TIMEOUT_MS;
  setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO,
             reinterpret_cast<const char*>(&timeout), sizeof timeout);
#endif
}

// Shuts the sending side, then reads and drops what the client still sends for a moment, and
// closes. Closing with unread bytes would reset the connection, and the client could lose the
// answer it was sent.
void close_connection(tcp::socket& socket) {
  beast::error_code ec;
  socket.shutdown(tcp::socket::shutdown_send, ec);
  socket.non_blocking(true, ec);
  const auto end = std::chrono::steady_clock::now() + LINGER_TIME;
  std::array<char, 4096> scrap;
  while (!ec && std::chrono::steady_clock::now() < end) {
    socket.read_some(net::buffer(scrap), ec);
    if (ec == net::error::would_block || ec == net::error::try_again) {
      ec = {};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  socket.close(ec);
}

// True when the client has closed or reset the connection; anything it sent meanwhile stays
// unread.
bool client_has_gone(tcp::socket& socket) {
  beast::error_code ec;
  socket.non_blocking(true, ec);
  char probe;
  const std::size_t n = socket.receive(net::buffer(&probe, 1), tcp::socket::message_peek, ec);
  beast::error_code restored;
  socket.non_blocking(false, restored);
  if (ec == net::error::would_block || ec == net::error::try_again) return false;
  return ec || n == 0;
}

// One request as the router sees it. When it is dropped, `keep_open` tells the worker of its
// connection whether the connection may carry on.
class BeastRequest final : public HttpRequest {
 public:
  BeastRequest(Connection& connection, RequestParser& parser, bool& keep_open)
      : connection_(connection), parser_(parser), keep_open_(keep_open) {
    const auto& message = parser_.get();
    for (const auto& field : message) {
      headers_.push_back(HttpHeader{std::string(field.name_string()), std::string(field.value())});
    }
  }

  ~BeastRequest() override {
    // The connection carries on only when this request was answered in full and nothing of
    // it is left unread.
    keep_open_ = answered_well_ && may_keep_alive();
  }

  std::string_view method() const override {
    const auto m = parser_.get().method_string();
    return std::string_view(m.data(), m.size());
  }
  std::string_view url() const override {
    const auto t = parser_.get().target();
    return std::string_view(t.data(), t.size());
  }
  const HeaderList& headers() const override { return headers_; }

  BodyRead read_body(std::size_t limit) override {
    BodyRead result;
    if (parser_.is_done()) {
      result.bytes = std::move(parser_.get().body());
      return result;
    }
    const auto announced = parser_.content_length();
    if (announced && *announced > limit) {
      result.too_large = true;
      return result;
    }
    send_continue_when_expected();
    beast::error_code ec;
    parser_.body_limit(limit);
    http::read(connection_.socket, connection_.buffer, parser_, ec);
    if (ec == http::error::body_limit) {
      result.too_large = true;
      return result;
    }
    // The body is read once; it moves to the caller.
    result.bytes = std::move(parser_.get().body());
    return result;
  }

  void send(const HttpAnswer& answer) override {
    if (answered_) return;
    answered_ = true;
    http::response<http::string_body> response{static_cast<http::status>(answer.status),
                                               version()};
    for (const HttpHeader& h : answer.headers) response.insert(h.name, h.value);
    add_server_headers(response);
    response.body() = answer.body;
    response.keep_alive(may_keep_alive());
    response.prepare_payload();
    beast::error_code ec;
    http::write(connection_.socket, response, ec);
    answered_well_ = !ec;
  }

  void send_stream(int status, const HeaderList& headers, ByteSource& body) override {
    if (answered_) return;
    answered_ = true;
    http::response<http::empty_body> response{static_cast<http::status>(status), version()};
    for (const HttpHeader& h : headers) response.insert(h.name, h.value);
    add_server_headers(response);
    // HTTP/1.0 has no chunks: the body then ends with the connection.
    const bool chunked = version() >= 11;
    response.keep_alive(chunked && may_keep_alive());
    if (chunked) response.chunked(true);
    http::response_serializer<http::empty_body> serializer{response};
    beast::error_code ec;
    http::write_header(connection_.socket, serializer, ec);
    std::vector<char> piece(STREAM_PIECE);
    // A stream may have nothing to send for long (a PC that plays no sound): a client that
    // left meanwhile ends it as a failed write would.
    bool client_gone = false;
    while (!ec && !client_gone) {
      const std::optional<std::size_t> n =
          body.read_within(piece.data(), piece.size(), CLIENT_CHECK_INTERVAL);
      if (!n) {
        client_gone = client_has_gone(connection_.socket);
        continue;
      }
      if (*n == 0) break;
      if (chunked) {
        net::write(connection_.socket, http::make_chunk(net::buffer(piece.data(), *n)), ec);
      } else {
        net::write(connection_.socket, net::buffer(piece.data(), *n), ec);
      }
    }
    if (!ec && !client_gone && chunked) net::write(connection_.socket, http::make_chunk_last(), ec);
    answered_well_ = !ec && !client_gone && chunked;
  }

 private:
  unsigned version() const { return parser_.get().version(); }

  bool may_keep_alive() const { return parser_.get().keep_alive() && parser_.is_done(); }

  void send_continue_when_expected() {
    const auto expect = find_header(headers_, "Expect");
    if (version() < 11 || !expect || ascii_lower(*expect) != "100-continue") return;
    http::response<http::empty_body> interim{http::status::continue_, 11};
    beast::error_code ec;
    http::write(connection_.socket, interim, ec);
  }

  Connection& connection_;
  RequestParser& parser_;
  bool& keep_open_;
  HeaderList headers_;
  bool answered_ = false;
  bool answered_well_ = false;
};

}  // namespace

struct HttpServer::Impl : std::enable_shared_from_this<HttpServer::Impl> {
  HttpServerLimits limits;
  net::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;

  SlimMutex mutex;
  bool closed = false;
  // Accepted connections waiting for a worker, oldest first, with when they came.
  struct Queued {
    tcp::socket socket;
    Connection::Clock::time_point since;
  };
  std::deque<Queued> waiting;
  SlimCondition waiting_changed;
  std::size_t workers = 0;
  std::size_t idle_workers = 0;
  // Set once by serve(); workers take no connection before.
  RequestWork work;
  SlimCondition closed_changed;
  // Connections being served, so that close() can end them.
  std::set<Connection*> live;
  bool accept_ended = false;
  SlimCondition accept_ended_changed;

  bool is_closed() {
    std::lock_guard lock(mutex);
    return closed;
  }

  bool start_thread(void (*body)(std::shared_ptr<Impl>)) {
    return start_detached(body, shared_from_this());
  }

  std::size_t standing_workers() const { return std::min(STANDING_WORKERS, limits.max_connections); }

  void start_workers() {
    for (std::size_t i = 0; i < standing_workers(); ++i) {
      {
        std::lock_guard lock(mutex);
        ++workers;
      }
      if (!start_thread(worker_loop)) {
        std::lock_guard lock(mutex);
        --workers;
      }
    }
  }

  // Connections that hold or wait for a worker and have not been told to end. Mutex held.
  std::size_t connections_kept() const {
    std::size_t kept = waiting.size();
    for (const Connection* c : live) kept += c->evicted ? 0 : 1;
    return kept;
  }

  // Makes room for one more connection by ending the one that has waited longest for its next
  // request: one served by a worker, or one still waiting for a worker. False when every
  // connection is inside a request. Mutex held.
  bool evict_longest_waiting() {
    Connection* oldest = nullptr;
    for (Connection* c : live) {
      if (c->evicted || !c->waiting_for_header) continue;
      if (!oldest || c->waiting_since < oldest->waiting_since) oldest = c;
    }
    if (!waiting.empty() && (!oldest || waiting.front().since < oldest->waiting_since)) {
      beast::error_code ec;
      waiting.front().socket.close(ec);
      waiting.pop_front();
      return true;
    }
    if (!oldest) return false;
    oldest->evicted = true;
    end_from_elsewhere(oldest->socket);
    return true;
  }

  // A new connection goes to an idle worker, or to a new one when all are busy, up to the
  // limit; past it, it takes the place of a waiting connection or is closed.
  void hand_to_worker(tcp::socket socket) {
    bool add_worker = false;
    {
      std::lock_guard lock(mutex);
      if (closed) return;
      if (connections_kept() >= limits.max_connections && !evict_longest_waiting()) {
        beast::error_code ec;
        socket.close(ec);
        return;
      }
      waiting.push_back(Queued{std::move(socket), Connection::Clock::now()});
      if (idle_workers < waiting.size() && workers < limits.max_connections) {
        add_worker = true;
        ++workers;
      }
    }
    waiting_changed.notify_one();
    if (add_worker && !start_thread(worker_loop)) {
      // The connection waits for the next worker that comes free.
      std::lock_guard lock(mutex);
      --workers;
    }
  }

  static void accept_loop(std::shared_ptr<Impl> self) {
    AcceptFailures failures;
    while (true) {
      tcp::socket socket(self->io);
      beast::error_code ec;
      self->acceptor.accept(socket, ec);
      if (self->is_closed()) break;
      if (ec) {
        const auto step = failures.failed(AcceptFailures::Clock::now());
        if (step.log) {
          log_line("Servidor local: no se pueden aceptar conexiones: " + ec.message());
        }
        std::this_thread::sleep_for(step.wait);
        continue;
      }
      failures.succeeded();
      prepare_connection(socket);
      self->hand_to_worker(std::move(socket));
    }
    std::lock_guard lock(self->mutex);
    self->close_acceptor();
    self->accept_ended = true;
    self->accept_ended_changed.notify_all();
  }

  // Called with the mutex held, from either thread, so the socket is closed once.
  void close_acceptor() {
    beast::error_code ec;
    if (acceptor.is_open()) acceptor.close(ec);
  }

  // Makes a blocked accept return, so that the accept thread sees the server closed and
  // releases the port; waits until it has.
  void stop_accepting() {
    std::unique_lock lock(mutex);
#ifdef _WIN32
    // Closing the socket cancels the blocked call on the other thread.
    close_acceptor();
#else
    if (acceptor.is_open()) ::shutdown(acceptor.native_handle(), SHUT_RDWR);
#endif
    accept_ended_changed.wait_for(lock, std::chrono::seconds(5), [&] { return accept_ended; });
  }

  static void worker_loop(std::shared_ptr<Impl> self) {
    while (true) {
      std::shared_ptr<Connection> connection;
      {
        std::unique_lock lock(self->mutex);
        ++self->idle_workers;
        self->waiting_changed.wait(
            lock, [&] { return self->closed || (self->work && !self->waiting.empty()); });
        --self->idle_workers;
        if (self->closed) {
          --self->workers;
          return;
        }
        // Counted among the live connections from the moment it leaves the queue, so that the
        // limit never loses sight of it.
        Queued& next = self->waiting.front();
        connection = std::make_shared<Connection>(std::move(next.socket));
        connection->waiting_for_header = true;
        connection->waiting_since = next.since;
        self->waiting.pop_front();
        self->live.insert(connection.get());
      }
      self->serve_connection(connection);
      {
        // Workers added while all were busy end once they are no longer needed.
        std::lock_guard lock(self->mutex);
        if (self->workers > self->standing_workers() && self->waiting.empty()) {
          --self->workers;
          return;
        }
      }
    }
  }

  // Marks the connection as waiting for a request header or inside a request; false when the
  // server is closed or the connection has been told to end.
  bool set_waiting_for_header(Connection& c, bool waiting_now) {
    std::lock_guard lock(mutex);
    if (waiting_now && !c.waiting_for_header) c.waiting_since = Connection::Clock::now();
    c.waiting_for_header = waiting_now;
    return !closed && !c.evicted;
  }

  // Serves a connection that the worker has taken from the queue (and counted as live).
  void serve_connection(const std::shared_ptr<Connection>& connection) {
    while (set_waiting_for_header(*connection, true)) {
      RequestParser parser;
      parser.header_limit(HEADER_LIMIT);
      parser.body_limit(NO_BODY_LIMIT_YET);
      beast::error_code ec = read_header_bytes(*connection, limits.header_deadline);
      if (!ec) http::read_header(connection->socket, connection->buffer, parser, ec);
      if (ec || !set_waiting_for_header(*connection, false)) break;
      bool keep_open = false;
      try {
        BeastRequest request(*connection, parser, keep_open);
        work(request);
      } catch (...) {
        keep_open = false;  // what the handler left on the connection cannot be trusted
      }
      if (!keep_open) break;
    }
    bool evicted = false;
    {
      std::lock_guard lock(mutex);
      live.erase(connection.get());
      evicted = connection->evicted;
    }
    if (evicted) {
      // It was waiting for a request: there is no answer to let out first.
      beast::error_code ec;
      connection->socket.close(ec);
    } else {
      close_connection(connection->socket);
    }
  }
};

HttpServer::HttpServer(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

HttpServer::~HttpServer() { close(); }

std::shared_ptr<HttpServer> HttpServer::listen(std::uint16_t port, std::string* error,
                                               const HttpServerLimits& limits) {
  auto impl = std::make_shared<Impl>();
  impl->limits = limits;
  const tcp::endpoint endpoint(net::ip::address_v4::loopback(), port);
  beast::error_code ec;
  impl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    keep_from_children(impl->acceptor);
#ifdef _WIN32
    // Without it, a program that asks for address reuse could bind the same port.
    BOOL exclusive = TRUE;
    setsockopt(impl->acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
               reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
#endif
    impl->acceptor.bind(endpoint, ec);
  }
  if (!ec) impl->acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = ec.message();
    return nullptr;
  }
  impl->port = impl->acceptor.local_endpoint(ec).port();
  impl->start_workers();
  if (!impl->start_thread(Impl::accept_loop)) {
    if (error) *error = "no se pudo iniciar el hilo del servidor";
    impl->accept_ended = true;
    auto server = std::make_shared<HttpServer>(impl);
    server->close();
    return nullptr;
  }
  return std::make_shared<HttpServer>(std::move(impl));
}

std::uint16_t HttpServer::port() const { return impl_->port; }

void HttpServer::serve(RequestWork work) {
  std::unique_lock lock(impl_->mutex);
  impl_->work = std::move(work);
  impl_->waiting_changed.notify_all();
  impl_->closed_changed.wait(lock, [&] { return impl_->closed; });
}

void HttpServer::close() {
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->closed) return;
    impl_->closed = true;
    for (Connection* c : impl_->live) end_from_elsewhere(c->socket);
    impl_->waiting.clear();
  }
  impl_->waiting_changed.notify_all();
  impl_->closed_changed.notify_all();
  impl_->stop_accepting();
}
