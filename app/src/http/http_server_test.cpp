// The server over real sockets on 127.0.0.1, started in this process with handlers of the
// test's own.
#include "http/http_server.h"

#include <gtest/gtest.h>

#include <utility>  // before asio, see http_server.cpp

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "http/listen_ports.h"
#include "http/request_loop.h"
#include "http/responses.h"
#include "test_support/test_data_dir.h"
#include "test_support/wait.h"

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {

// A status left at 0 means that no whole status line came, so a check for 200 also fails on a
// connection that was closed without an answer.
struct RawResponse {
  int status = 0;
  std::vector<std::string> headers;  // "Name: value", in order
  std::string body;

  // Gives the first match, with the name compared case-sensitively. An absent header gives "", the
  // same as one with an empty value.
  std::string header(std::string_view name) const {
    for (const auto& h : headers) {
      // The name must end at the colon: "Content" matches the start of "Content-Length: 5", but
      // h[7] is '-'. The size test comes first and keeps that index inside the line.
      if (h.size() > name.size() && h.compare(0, name.size(), name) == 0 && h[name.size()] == ':') {
        // Skips the colon and one space: for "X-Hz: 48000" the name has 4 characters and the value
        // starts at 6.
        return h.substr(name.size() + 2);
      }
    }
    return "";
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& h : headers) out.push_back(h.substr(0, h.find(':')));
    return out;
  }
};

// A client that writes raw bytes and reads answers, never waiting longer than a few seconds.
class RawClient {
 public:
  // Connects while the socket still blocks, and throws when that fails. Non-blocking mode comes
  // after it, so that fill can poll against a deadline.
  explicit RawClient(std::uint16_t port) : socket_(io_) {
    socket_.connect(tcp::endpoint(net::ip::address_v4::loopback(), port));
    socket_.non_blocking(true);
  }

  // Gives up quietly on an error other than would_block, because some tests have the server close
  // the connection before the whole request is written. Such a test judges by what it reads
  // afterwards.
  void send(std::string_view bytes) {
    boost::system::error_code ec;
    std::size_t done = 0;
    while (done < bytes.size()) {
      // With would_block this adds 0, so the next round offers the same remaining bytes again.
      done += socket_.write_some(net::buffer(bytes.substr(done)), ec);
      if (ec == net::error::would_block) {
        ec = {};
        std::this_thread::sleep_for(1ms);
      } else if (ec) {
        return;
      }
    }
  }

  // Closes the sending direction alone: the server sees the end of the input, and its answer can
  // still be read.
  void shutdown_send() { socket_.shutdown(tcp::socket::shutdown_send); }

  // Reads until the text holds `n` bytes; false at the end of the connection or the deadline.
  bool fill(std::size_t n, std::chrono::milliseconds wait = 10s) {
    // One deadline for the whole call, not one per piece. It is looked at when no bytes are
    // waiting.
    const auto end = std::chrono::steady_clock::now() + wait;
    char piece[8192];
    // Bytes left over from an earlier read count, so the call can succeed without touching the
    // socket.
    while (input_.size() < n) {
      boost::system::error_code ec;
      const std::size_t got = socket_.read_some(net::buffer(piece), ec);
      if (ec == net::error::would_block) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if (ec) {
        // An orderly end and a reset both count as closed. What arrived before stays in input_ and
        // can still be taken.
        closed_ = true;
        return false;
      }
      input_.append(piece, got);
    }
    return true;
  }

  // An empty result means either an empty line or that no whole line came. The header loop in
  // read_response therefore ends in both cases; an unfinished line stays in input_.
  std::string take_line() {
    std::size_t eol;
    while ((eol = input_.find("\r\n")) == std::string::npos) {
      // Asks for one byte more than is held, whatever that is, then searches again.
      if (!fill(input_.size() + 1)) return "";
    }
    std::string line = input_.substr(0, eol);
    input_.erase(0, eol + 2);
    return line;
  }

  // Ignores the result of fill: when the connection ends early, substr and erase stop at what is
  // there and the caller gets a shorter text.
  std::string take(std::size_t n) {
    fill(n);
    std::string out = input_.substr(0, n);
    input_.erase(0, n);
    return out;
  }

  // Takes exactly one answer off input_, by its chunks or its Content-Length, so that the next
  // answer on the connection starts at the front. With neither header no body is read, and any
  // such bytes stay unread.
  RawResponse read_response() {
    RawResponse r;
    const std::string status_line = take_line();
    // "HTTP/1.1 200" has 12 characters, with the status in positions 9 to 11.
    if (status_line.size() < 12) return r;
    r.status = std::stoi(status_line.substr(9, 3));
    for (std::string line = take_line(); !line.empty(); line = take_line()) r.headers.push_back(line);
    if (r.header("Transfer-Encoding") == "chunked") {
      while (true) {
        // The size line is hexadecimal: "4e20" is 20000. If the stream is cut off here the line is
        // empty and stoul throws, which fails the test instead of looping on.
        const std::size_t size = std::stoul(take_line(), nullptr, 16);
        r.body += take(size);
        // Takes the line end after the chunk's data. After the chunk of size 0 it takes the empty
        // line that ends the body, which is why the check for the end comes after it.
        take_line();
        if (size == 0) break;
      }
    } else if (!r.header("Content-Length").empty()) {
      r.body = take(std::stoul(r.header("Content-Length")));
    }
    return r;
  }

  // True when the server ends the connection (within a few seconds) without sending more.
  bool server_closes() {
    // A timeout leaves closed_ false, and a further byte leaves input_ filled, so both give false.
    // So do bytes of an earlier answer that the test has not taken.
    fill(input_.size() + 1, 5s);
    return closed_ && input_.empty();
  }

  const std::string& unread() const { return input_; }

 private:
  net::io_context io_;
  tcp::socket socket_;
  // Received but not yet taken. It can hold the start of the next answer when two arrive together.
  std::string input_;
  bool closed_ = false;
};

// A one-shot signal between a handler and the test.
class Latch {
 public:
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    // Wakes all waiters, since two handlers can wait on the same latch.
    cv_.notify_all();
  }
  // Returns true at once when the latch was opened earlier, as it never shuts again. False means
  // that the limit passed, which keeps a handler from blocking for good when a test fails before
  // open.
  bool wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_);
    return cv_.wait_for(lock, limit, [&] { return open_; });
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Pieces of bytes, then the end.
class PieceSource : public ByteSource {
 public:
  // A piece must not be empty: read would return 0 for it, which means the end.
  explicit PieceSource(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  std::size_t read(char* buffer, std::size_t capacity) override {
    if (next_ == pieces_.size()) return 0;
    const std::string& p = pieces_[next_];
    // A read never crosses into the next piece, so it may return less than the capacity long
    // before the end. A piece larger than the capacity is handed out over several reads, with at_
    // keeping the place.
    const std::size_t n = std::min(capacity, p.size() - at_);
    std::copy_n(p.data() + at_, n, buffer);
    at_ += n;
    if (at_ == p.size()) {
      ++next_;
      at_ = 0;
    }
    return n;
  }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::size_t at_ = 0;
};

// A server on a free port whose requests go to the test's handler.
class ServerFixture : public ::testing::Test {
 protected:
  // A handler that throws is logged, into the tests' own data folder.
  static void SetUpTestSuite() { test_data_dir(); }

  // The port is open before the thread starts, so a test may connect as soon as this returns. The
  // thread keeps its own reference to the server and its own copy of `work`. What `work` captures
  // by reference must outlive its last use, and TearDown runs only after the test's locals are
  // gone.
  void start(RequestWork work, const HttpServerLimits& limits = {}) {
    server_ = HttpServer::listen(0, nullptr, limits);
    ASSERT_TRUE(server_);
    loop_ = std::thread([server = server_, work] { run_request_loop(*server, work); });
  }
  void TearDown() override {
    // Must come before the join: serve returns once the server is closed, so the other order would
    // wait forever.
    if (server_) server_->close();
    // A test may have joined the thread itself, or start may have failed before creating it.
    if (loop_.joinable()) loop_.join();
  }
  std::uint16_t port() const { return server_->port(); }

  std::shared_ptr<HttpServer> server_;
  std::thread loop_;
};

// `extra` is whole header lines, each with its own "\r\n"; the last "\r\n" here is the empty line
// that ends the header.
std::string get(std::string_view path, std::string_view extra = "") {
  return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + std::string(extra) +
         "\r\n";
}

std::string post(std::string_view path, std::string_view body, std::string_view extra = "") {
  return "POST " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

// Answers with the length of the body it read and whether it was too large.
void body_report(HttpRequest& request) {
  // The limit is 1 MiB. Tests below send exactly 1048576 bytes, which must pass, and 1048577,
  // which must not.
  const BodyRead body = request.read_body(1048576);
  respond_json(request, Json{{"n", body.bytes.size()}, {"too_large", body.too_large}});
}

}  // namespace

TEST_F(ServerFixture, SendsHeadersInOrderThenItsOwnThenTheBody) {
  start([](HttpRequest& request) {
    if (request.url() == "/asset") {
      // The length is given because the data ends in a zero byte; without it the string would stop
      // after 4 bytes.
      respond_static(request, std::string("\x89PNG\0", 5), "image/png");
    } else {
      HeaderList headers = {make_header("Content-Type", "application/octet-stream"),
                            make_header("Cache-Control", "no-store"), make_header("X-Hz", "48000")};
      with_security_headers(headers);
      // The pieces are of very uneven size, and the middle one is larger than the 8192 bytes the
      // client reads at a time.
      PieceSource source({"abc", std::string(20000, 'x'), "z"});
      request.send_stream(200, headers, source);
    }
  });
  RawClient client(port());
  client.send(get("/asset"));
  const RawResponse asset = client.read_response();
  EXPECT_EQ(asset.status, 200);
  // Comparing the whole list catches an added, missing or moved header. It also shows that no
  // "Connection: close" is sent, in line with the further requests on this connection.
  EXPECT_EQ(asset.names(), (std::vector<std::string>{
                               "Content-Type", "Cache-Control", "X-Frame-Options",
                               "Content-Security-Policy", "X-Content-Type-Options",
                               "Referrer-Policy", "Date", "Server", "Content-Length"}));
  EXPECT_EQ(asset.header("Cache-Control"), "max-age=86400");
  EXPECT_EQ(asset.body, std::string("\x89PNG\0", 5));

  client.send(get("/stream"));
  const RawResponse stream = client.read_response();
  EXPECT_EQ(stream.status, 200);
  EXPECT_EQ(stream.names(), (std::vector<std::string>{
                                "Content-Type", "Cache-Control", "X-Hz", "X-Frame-Options",
                                "Content-Security-Policy", "X-Content-Type-Options",
                                "Referrer-Policy", "Date", "Server", "Transfer-Encoding"}));
  EXPECT_EQ(stream.header("X-Hz"), "48000");
  EXPECT_EQ(stream.header("Transfer-Encoding"), "chunked");
  // Compared inside EXPECT_TRUE so that a failure prints the size and not 20000 characters.
  EXPECT_TRUE(stream.body == "abc" + std::string(20000, 'x') + "z") << stream.body.size();

  // The connection is still good after a stream that ended.
  client.send(get("/asset"));
  EXPECT_EQ(client.read_response().status, 200);
}

TEST_F(ServerFixture, ASlowHandlerDoesNotHoldUpAnotherConnection) {
  Latch release;
  std::atomic<bool> slow_done{false};
  start([&](HttpRequest& request) {
    if (request.url() == "/slow") {
      release.wait(15s);
      slow_done = true;
    }
    respond_plain(request, std::string(request.url()), "text/plain", 200);
  });
  RawClient slow(port());
  slow.send(get("/slow"));
  // Gives /slow time to reach its handler before the others connect.
  std::this_thread::sleep_for(100ms);

  // Several other connections, one after another and at once, all while /slow waits.
  std::vector<std::unique_ptr<RawClient>> others;
  // Six connections besides /slow are more than the four workers the server starts with. They are
  // all opened before the first request is sent, so they are open together.
  for (int i = 0; i < 6; ++i) others.push_back(std::make_unique<RawClient>(port()));
  for (auto& c : others) c->send(get("/fast"));
  for (auto& c : others) EXPECT_EQ(c->read_response().body, "/fast");
  // Still false, so the answers above came while /slow was blocked and not after its 15 s had run
  // out.
  EXPECT_FALSE(slow_done);

  release.open();
  EXPECT_EQ(slow.read_response().body, "/slow");
}

// Answers with the request's path.
void echo_path(HttpRequest& request) {
  respond_plain(request, std::string(request.url()), "text/plain", 200);
}

TEST_F(ServerFixture, AConnectionPastTheLimitTakesThePlaceOfTheOneWaitingLongest) {
  HttpServerLimits limits;
  limits.max_connections = 3;
  start(echo_path, limits);
  std::vector<std::unique_ptr<RawClient>> held;
  for (int i = 0; i < 3; ++i) {  // each then waits for its next request, the first the longest
    held.push_back(std::make_unique<RawClient>(port()));
    held.back()->send(get("/" + std::to_string(i)));
    // Reading the answer before opening the next connection fixes the order in which they begin to
    // wait.
    EXPECT_EQ(held.back()->read_response().body, "/" + std::to_string(i));
  }
  RawClient late(port());
  late.send(get("/late"));
  EXPECT_EQ(late.read_response().body, "/late");
  EXPECT_TRUE(held[0]->server_closes());
  // Only the longest waiting one gave way; the other two must still be served.
  for (int i = 1; i < 3; ++i) {
    held[i]->send(get("/again"));
    EXPECT_EQ(held[i]->read_response().body, "/again") << i;
  }
}

TEST_F(ServerFixture, PastTheLimitWithEveryConnectionInsideARequestANewOneIsClosed) {
  HttpServerLimits limits;
  limits.max_connections = 2;
  Latch release;
  std::atomic<int> inside{0};
  start([&](HttpRequest& request) {
    if (request.url() == "/slow") {
      ++inside;
      release.wait(15s);
    }
    echo_path(request);
  }, limits);
  RawClient a(port()), b(port());
  a.send(get("/slow"));
  b.send(get("/slow"));
  // Without this wait a connection could still be waiting for its request, and the new one would
  // take its place instead of being refused.
  ASSERT_TRUE(wait_until([&] { return inside == 2; }));
  RawClient refused(port());
  refused.send(get("/refused"));
  EXPECT_TRUE(refused.server_closes());

  release.open();
  EXPECT_EQ(a.read_response().body, "/slow");
  EXPECT_EQ(b.read_response().body, "/slow");
  RawClient next(port());  // takes the place of a connection that now waits
  next.send(get("/next"));
  EXPECT_EQ(next.read_response().body, "/next");
}

TEST_F(ServerFixture, AHeaderMustBeWholeWithinTheDeadlineOfItsFirstByte) {
  HttpServerLimits limits;
  limits.header_deadline = 500ms;
  start(echo_path, limits);
  RawClient quiet(port());
  // 800 ms is past the 500 ms deadline, so the answer shows that the clock does not start with the
  // connection.
  std::this_thread::sleep_for(800ms);  // waiting for a request is not bound by the deadline
  quiet.send(get("/quiet"));
  EXPECT_EQ(quiet.read_response().body, "/quiet");

  RawClient split(port());  // a header in two pieces within the deadline
  split.send("GET /split HTTP/1.1\r\n");
  std::this_thread::sleep_for(100ms);
  split.send("Host: 127.0.0.1\r\n\r\n");
  EXPECT_EQ(split.read_response().body, "/split");

  RawClient slow(port());  // a header that never ends
  slow.send("GET /slow HTTP/1.1\r\nHo");
  // server_closes waits 5 s, less than the default deadline of 10 s, so this passes only if the
  // 500 ms set above is used.
  EXPECT_TRUE(slow.server_closes());
  EXPECT_EQ(slow.unread(), "");
}

TEST_F(ServerFixture, KeepsAliveUntilBodyBytesAreLeftUnread) {
  start([](HttpRequest& request) {
    if (request.url() == "/read") {
      body_report(request);
    } else {
      respond_plain(request, "ok", "text/plain", 200);  // the body is never read
    }
  });
  RawClient client(port());
  // The second request may already be in the server's buffer while the first is answered, and it
  // must not be lost.
  client.send(get("/a") + get("/b"));  // two requests in one write
  EXPECT_EQ(client.read_response().body, "ok");
  EXPECT_EQ(client.read_response().body, "ok");
  client.send(post("/read", "{}"));
  EXPECT_EQ(client.read_response().body, R"({"n":2,"too_large":false})");

  // The unread body is itself a whole request: it must never be answered.
  const std::string smuggled = get("/smuggled");
  client.send(post("/ignore", smuggled));
  const RawResponse refused = client.read_response();
  EXPECT_EQ(refused.body, "ok");
  EXPECT_EQ(refused.header("Connection"), "close");
  // Had the leftover bytes been taken as a request, a second "ok" would arrive and make this
  // false.
  EXPECT_TRUE(client.server_closes());
}

TEST_F(ServerFixture, SaysContinueOnlyWhenTheBodyIsRead) {
  start(body_report);
  RawClient client(port());
  client.send(
      "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  // Read by lines, because read_response would take the interim answer for the final one.
  EXPECT_EQ(client.take_line(), "HTTP/1.1 100 Continue");
  EXPECT_EQ(client.take_line(), "");
  client.send("[1,2]");
  EXPECT_EQ(client.read_response().body, R"({"n":5,"too_large":false})");

  // Announced over the limit: no "100 Continue", nothing read, the connection closed.
  RawClient big(port());
  big.send(
      "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048577\r\nExpect: 100-Continue\r\n\r\n");
  const RawResponse answer = big.read_response();
  // A "100 Continue" sent first would show up here as status 100.
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, R"({"n":0,"too_large":true})");
  EXPECT_TRUE(big.server_closes());
}

TEST_F(ServerFixture, ReadsAtMostTheLimitOfAChunkedBody) {
  start(body_report);
  // Cuts the body into chunks of 65536 bytes, whose size line is "10000". 1048576 bytes make 16
  // full chunks; 1048577 add a seventeenth of one byte.
  auto chunked = [](std::size_t total) {
    std::string text = "POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    const std::string piece(65536, 'a');
    for (std::size_t sent = 0; sent < total; sent += piece.size()) {
      const std::size_t n = std::min(piece.size(), total - sent);
      char size[16];
      std::snprintf(size, sizeof size, "%zx\r\n", n);
      text += size + piece.substr(0, n) + "\r\n";
    }
    return text + "0\r\n\r\n";
  };
  RawClient exact(port());
  exact.send(chunked(1048576));
  EXPECT_EQ(exact.read_response().body, R"({"n":1048576,"too_large":false})");

  RawClient over(port());
  // Writes on a second thread so that the answer can be read while the body is still going out.
  // The server may answer and close before it has taken everything; send then simply returns.
  std::thread writer([&] { over.send(chunked(1048577)); });
  const RawResponse answer = over.read_response();
  writer.join();
  EXPECT_EQ(answer.body, R"({"n":0,"too_large":true})");
  EXPECT_EQ(answer.header("Connection"), "close");
}

TEST_F(ServerFixture, GivesACutBodyAsFarAsItCameAndClosesTheConnection) {
  start(body_report);
  RawClient client(port());
  client.send("POST /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 10\r\n\r\nabcd");
  // 4 of the 10 announced bytes were sent. Ending the sending side tells the server that the rest
  // will not come.
  client.shutdown_send();
  const RawResponse answer = client.read_response();
  EXPECT_EQ(answer.body, R"({"n":4,"too_large":false})");
  EXPECT_TRUE(client.server_closes());
}

TEST_F(ServerFixture, ClosesAfterAnHttp10RequestAndAfterAHandlerThatThrew) {
  start([](HttpRequest& request) {
    if (request.url() == "/throw") throw std::runtime_error("boom");
    respond_plain(request, "ok", "text/plain", 200);
  });
  RawClient old(port());
  old.send("GET /version HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  const RawResponse answer = old.read_response();
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.body, "ok");
  EXPECT_TRUE(old.server_closes());

  RawClient thrower(port());
  thrower.send(get("/throw"));
  // Also shows that nothing was sent for the failed request, not even an error answer.
  EXPECT_TRUE(thrower.server_closes());

  RawClient after(port());
  after.send(get("/fine"));
  EXPECT_EQ(after.read_response().body, "ok");
}

TEST_F(ServerFixture, ClosingTheServerEndsTheLoopAndItsConnections) {
  start([](HttpRequest& request) { respond_plain(request, "ok", "text/plain", 200); });
  RawClient idle(port());
  idle.send(get("/"));
  EXPECT_EQ(idle.read_response().body, "ok");
  server_->close();
  // TearDown then finds the thread no longer joinable and skips its own join.
  loop_.join();  // run_request_loop returned
  EXPECT_TRUE(idle.server_closes());
}

namespace {

// A run of consecutive ports on 127.0.0.1 that are free at this moment.
std::uint16_t free_port_run(int length) {
  std::mt19937 rng(std::random_device{}());
  for (int attempt = 0; attempt < 200; ++attempt) {
    // Gives 20000 to 59999, so adding the 20 for the last port of the run stays far below 65535.
    const auto base = static_cast<std::uint16_t>(20000 + rng() % 40000);
    bool all_free = true;
    for (int i = 0; i < length && all_free; ++i) {
      // The probing server is a temporary that is dropped at once, so that the caller can open the
      // port itself.
      all_free = HttpServer::listen(static_cast<std::uint16_t>(base + i)) != nullptr;
    }
    if (all_free) return base;
  }
  // No run was found in 200 tries; the caller must check for 0.
  return 0;
}

}  // namespace

TEST(PortChoice, TakesTheFirstFreePortOfTwentyOrNone) {
  // One more than the twenty ports open_listener may try. With base + 20 free, a search that went
  // one too far would find it, and the check for none below would fail.
  const std::uint16_t base = free_port_run(21);
  ASSERT_NE(base, 0);
  std::vector<std::shared_ptr<HttpServer>> held;
  for (int i = 0; i < 5; ++i) held.push_back(HttpServer::listen(base + i));
  auto server = open_listener(base);
  ASSERT_TRUE(server);
  EXPECT_EQ(server->port(), base + 5);
  held.push_back(server);

  // A held port cannot be opened a second time.
  std::string error;
  EXPECT_FALSE(HttpServer::listen(base, &error));
  EXPECT_FALSE(error.empty());

  // base to base + 4 and the server on base + 5 are held already; this fills the rest up to base +
  // 19.
  for (int i = 6; i < 20; ++i) held.push_back(HttpServer::listen(base + i));
  EXPECT_FALSE(open_listener(base));
  held.back().reset();  // base + 19 comes free
  auto last = open_listener(base);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->port(), base + 19);

  // The twenty ports from here end at 65535, the highest there is, and none is expected for this
  // base.
  EXPECT_FALSE(open_listener(65516));
}

TEST(PortChoice, PortZeroTakesAnyFreePortAndReportsIt) {
  auto server = open_listener(0);
  ASSERT_TRUE(server);
  EXPECT_NE(server->port(), 0);
  // The constructor throws if it cannot connect, which fails the test.
  RawClient client(server->port());  // it really listens there
}

#ifndef _WIN32
// Accepting fails while the process has no file descriptor left; the server must ride it out
// and serve the waiting connection once descriptors are free again.
TEST_F(ServerFixture, KeepsAcceptingAfterRunningOutOfDescriptors) {
  start([](HttpRequest& request) { respond_plain(request, "ok", "text/plain", 200); });
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  std::vector<int> spare;
  int client = -1;
  int connected = -1;
  int connect_error = 0;
  {
    // Use up every descriptor but one, which the client's socket takes. Another thread of the
    // process may take a freed descriptor first; then one more is freed. No assertion runs while
    // the descriptors are used up: the sanitizers need descriptors of their own to check and
    // report anything, and would report nonsense.
    const int probe = dup(0);
    ASSERT_GE(probe, 0);
    rlimit low = saved;
    // dup gives the lowest free descriptor, so a limit slightly above it leaves at most 64 to use
    // up. Only the soft limit is lowered; the hard one stays, which lets the process raise it
    // again below.
    low.rlim_cur = static_cast<rlim_t>(probe + 64);
    close(probe);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    for (int fd; (fd = dup(0)) >= 0;) spare.push_back(fd);
    while (client < 0 && !spare.empty()) {
      close(spare.back());
      spare.pop_back();
      // Plain socket calls, as they need one descriptor, while the io_context of a RawClient may
      // take more.
      client = socket(AF_INET, SOCK_STREAM, 0);
    }
    if (client >= 0) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port());
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // Can succeed although the server cannot accept: the system completes the connection and
      // keeps it in the listen queue.
      connected = connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
      // Kept at once, because later calls may overwrite errno.
      connect_error = errno;
    }
  }
  std::this_thread::sleep_for(300ms);  // several failed accepts
  for (int fd : spare) close(fd);
  // Restored before the assertions below, since a failing one leaves the test and later tests
  // would run with the low limit.
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_GE(client, 0);
  ASSERT_EQ(connected, 0) << std::strerror(connect_error);
  const std::string request = get("/");
  ASSERT_EQ(write(client, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  // Makes a read fail after 10 s, so that a server that stopped accepting fails the test instead
  // of hanging it.
  timeval timeout{10, 0};
  setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string answer;
  char piece[4096];
  // Looks for the body before reading again: the connection stays open after the answer, and one
  // more read would wait for the timeout.
  for (ssize_t n; answer.find("\r\n\r\nok") == std::string::npos &&
                  (n = read(client, piece, sizeof piece)) > 0;) {
    answer.append(piece, static_cast<std::size_t>(n));
  }
  close(client);
  EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
  EXPECT_NE(answer.find("\r\n\r\nok"), std::string::npos);
}
#endif
