// vts-pc-audio-bench.exe [CHUNKS]
//
// The delay that the PC-sound path adds: from a chunk converted and queued by the capture
// thread to its last byte read by an HTTP client on 127.0.0.1, through the program's own
// capture loop, chunk queue, stream and local server, with a sound device of its own in place
// of the PC's (one 10 ms packet per pass, its first sample the chunk's number). Prints the
// median and the 99th percentile.
#include <utility>  // before asio, as in http_server.cpp

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/pc_audio.h"
#include "http/http_server.h"
#include "http/request_loop.h"
#include "http/responses.h"
#include "sys/folders.h"

namespace {

namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t FRAMES = 480;  // 10 ms at 48 kHz: one chunk per pass

// When each chunk was taken from the device (its conversion and queueing follow at once).
struct Stamps {
  std::mutex mutex;
  std::vector<Clock::time_point> taken;
};

class CountingSource final : public SoundSource {
 public:
  explicit CountingSource(Stamps& stamps) : stamps_(stamps), samples_(FRAMES * 2, 0.0f) {}
  Result<MixFormat> start() override { return Result<MixFormat>::ok(MixFormat{48000, 2, 32}); }
  std::optional<std::uint32_t> next_packet_frames() override {
    given_ = !given_;
    return given_ ? FRAMES : 0;
  }
  std::optional<CapturedPacket> get_packet() override {
    std::lock_guard lock(stamps_.mutex);
    // (n + 0.5) / 32767 comes out of the conversion as n.
    samples_[0] = (static_cast<float>(stamps_.taken.size() % 32000) + 0.5f) / 32767.0f;
    stamps_.taken.push_back(Clock::now());
    return CapturedPacket{reinterpret_cast<const std::uint8_t*>(samples_.data()), FRAMES, false};
  }
  bool release_packet(std::uint32_t) override { return true; }
  void stop() override {}
  std::string error() const override { return ""; }

 private:
  Stamps& stamps_;
  std::vector<float> samples_;
  bool given_ = false;
};

// A device that plays nothing: no packets at all. Notes when the capture thread lets it go.
class SilentSource final : public SoundSource {
 public:
  explicit SilentSource(std::function<void()> on_gone) : on_gone_(std::move(on_gone)) {}
  ~SilentSource() override { on_gone_(); }
  Result<MixFormat> start() override { return Result<MixFormat>::ok(MixFormat{48000, 2, 32}); }
  std::optional<std::uint32_t> next_packet_frames() override { return 0; }
  std::optional<CapturedPacket> get_packet() override { return std::nullopt; }
  bool release_packet(std::uint32_t) override { return true; }
  void stop() override {}
  std::string error() const override { return ""; }

 private:
  std::function<void()> on_gone_;
};

double microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t chunks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  const auto data = std::filesystem::temp_directory_path() / "vts-pc-audio-bench";
  std::filesystem::create_directories(data);
  set_data_dir(data);

  Stamps stamps;
  // Set for each silent stream: when its capture thread let go of the device.
  std::promise<Clock::time_point>* silent_gone = nullptr;
  auto server = HttpServer::listen(0);
  if (!server) return 1;
  std::thread([server, &stamps, &silent_gone] {
    run_request_loop(*server, [&stamps, &silent_gone](HttpRequest& request) {
      SoundSourceMaker source = [&stamps] { return std::make_unique<CountingSource>(stamps); };
      if (request.url() == "/silent") {
        std::promise<Clock::time_point>* gone = silent_gone;
        source = [gone] { return std::make_unique<SilentSource>([gone] { gone->set_value(Clock::now()); }); };
      }
      PcAudioStart start = start_pc_audio(source);
      HeaderList headers = {make_header("X-Hz", std::to_string(start.rate))};
      request.send_stream(200, headers, *start.stream);
    });
  }).detach();

  net::io_context io;
  net::ip::tcp::socket socket(io);
  socket.connect({net::ip::address_v4::loopback(), server->port()});
  socket.set_option(net::ip::tcp::no_delay(true));
  net::write(socket, net::buffer(std::string("GET /audio HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
  net::streambuf input;
  const std::size_t head_size = net::read_until(socket, input, "\r\n\r\n");
  // What came after the head is the start of the body.
  std::string pending =
      std::string(net::buffers_begin(input.data()), net::buffers_end(input.data())).substr(head_size);

  // The chunked body, taken apart as it comes; a whole chunk of sound is 1920 bytes.
  std::vector<double> delays;
  std::string pcm;
  std::size_t skipped = 0;
  char piece[65536];
  auto refill = [&] {
    const std::size_t n = socket.read_some(net::buffer(piece));
    pending.append(piece, n);
  };
  auto take_line = [&] {
    std::size_t eol;
    while ((eol = pending.find("\r\n")) == std::string::npos) refill();
    std::string line = pending.substr(0, eol);
    pending.erase(0, eol + 2);
    return line;
  };
  while (delays.size() < chunks) {
    const std::size_t size = std::strtoul(take_line().c_str(), nullptr, 16);
    while (pending.size() < size + 2) refill();
    pcm.append(pending, 0, size);
    pending.erase(0, size + 2);
    const auto now = Clock::now();
    while (pcm.size() >= FRAMES * PCM_FRAME_BYTES) {
      std::int16_t n;
      std::memcpy(&n, pcm.data(), sizeof n);
      pcm.erase(0, FRAMES * PCM_FRAME_BYTES);
      std::lock_guard lock(stamps.mutex);
      // The first chunks count the start-up, not the path.
      if (skipped < 10) {
        ++skipped;
        continue;
      }
      delays.push_back(microseconds(now - stamps.taken.at(static_cast<std::size_t>(n))));
    }
  }
  socket.close();
  std::sort(delays.begin(), delays.end());
  const auto at = [](const std::vector<double>& sorted, double q) {
    return sorted[std::min(sorted.size() - 1, std::size_t(q * sorted.size()))];
  };
  std::printf("PC sound, chunk queued to bytes read by an HTTP client: %zu chunks, median %.0f us, p99 %.0f us\n",
              delays.size(), at(delays, 0.5), at(delays, 0.99));

  // A page that leaves a stream of a silent PC: from closing the connection to the capture
  // thread letting go of the device.
  std::vector<double> endings;
  for (int i = 0; i < 20; ++i) {
    std::promise<Clock::time_point> gone;
    silent_gone = &gone;
    net::ip::tcp::socket page(io);
    page.connect({net::ip::address_v4::loopback(), server->port()});
    net::write(page, net::buffer(std::string("GET /silent HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
    net::streambuf head;
    net::read_until(page, head, "\r\n\r\n");
    const auto closed = Clock::now();
    page.close();
    endings.push_back(microseconds(gone.get_future().get() - closed) / 1000.0);
  }
  std::sort(endings.begin(), endings.end());
  std::printf("PC sound, silent PC, page gone to capture thread ended: %zu streams, median %.0f ms, max %.0f ms\n",
              endings.size(), at(endings, 0.5), endings.back());
  std::fflush(stdout);
  std::_Exit(0);  // the server's threads are not waited for
}
