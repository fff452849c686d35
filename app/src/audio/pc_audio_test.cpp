#include "audio/pc_audio.h"

#include <gtest/gtest.h>

#include <utility>  // before asio, as in http_server.cpp

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "http/http_server.h"
#include "http/request_loop.h"
#include "http/responses.h"
#include "test_support/log_tail.h"
#include "test_support/test_data_dir.h"
#include "test_support/wait.h"

namespace {

using namespace std::chrono_literals;

const std::string STARTED = "[AUDIO] capturando el audio de la PC: ";
const std::string FAILED = "[AUDIO] no se pudo capturar el audio de la PC: ";
const std::string ENDED = "[AUDIO] terminó la captura del audio de la PC";

int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A sound device played by the test: packets it queues (or one per drain, without end) are
// what the capture reads. Shared between the test and the source made on the capture thread.
struct FakeSound {
  std::mutex mutex;
  Result<MixFormat> opened = Result<MixFormat>::ok(MixFormat{48000, 2, 16});
  std::function<void()> while_starting;  // runs inside start()
  std::deque<std::vector<std::uint8_t>> packets;
  std::vector<std::uint8_t> endless;  // when not empty: one such packet in every drain
  int drains_before_failing = -1;     // next_packet_frames fails on this drain (from 0)
  std::string failure = "0x88890004";

  int packets_taken = 0;
  int drains = 0;
  bool stopped = false;
  bool gone = false;  // the source was destroyed: the capture thread has let go of the device

  template <class T>
  T locked(const std::function<T()>& read) {
    std::lock_guard lock(mutex);
    return read();
  }
};

class FakeSource final : public SoundSource {
 public:
  explicit FakeSource(std::shared_ptr<FakeSound> sound) : sound_(std::move(sound)) {}
  ~FakeSource() override {
    std::lock_guard lock(sound_->mutex);
    sound_->gone = true;
  }
  Result<MixFormat> start() override {
    if (sound_->while_starting) sound_->while_starting();
    std::lock_guard lock(sound_->mutex);
    format_ = sound_->opened.value.value_or(MixFormat{});
    return sound_->opened;
  }
  // At most one packet per drain: the queued ones first, else the endless one.
  std::optional<std::uint32_t> next_packet_frames() override {
    std::lock_guard lock(sound_->mutex);
    if (!draining_) {
      draining_ = true;
      if (sound_->drains++ == sound_->drains_before_failing) return std::nullopt;
    }
    const std::vector<std::uint8_t>* next = given_this_drain_ ? nullptr : waiting();
    if (!next) {
      draining_ = false;
      given_this_drain_ = false;
      return 0;
    }
    return frames_in(*next);
  }
  std::optional<CapturedPacket> get_packet() override {
    std::lock_guard lock(sound_->mutex);
    const std::vector<std::uint8_t>* next = waiting();
    if (!next) return std::nullopt;
    held_ = *next;
    if (!sound_->packets.empty()) sound_->packets.pop_front();
    given_this_drain_ = true;
    ++sound_->packets_taken;
    return CapturedPacket{held_.data(), frames_in(held_), false};
  }
  bool release_packet(std::uint32_t) override { return true; }
  void stop() override {
    std::lock_guard lock(sound_->mutex);
    sound_->stopped = true;
  }
  std::string error() const override { return sound_->failure; }

 private:
  const std::vector<std::uint8_t>* waiting() const {
    if (!sound_->packets.empty()) return &sound_->packets.front();
    if (!sound_->endless.empty()) return &sound_->endless;
    return nullptr;
  }
  std::uint32_t frames_in(const std::vector<std::uint8_t>& bytes) const {
    return static_cast<std::uint32_t>(bytes.size() / (format_.channels * format_.bits / 8));
  }

  std::shared_ptr<FakeSound> sound_;
  MixFormat format_;
  std::vector<std::uint8_t> held_;
  bool draining_ = false;
  bool given_this_drain_ = false;
};

SoundSourceMaker maker(const std::shared_ptr<FakeSound>& sound) {
  return [sound] { return std::make_unique<FakeSource>(sound); };
}

// 16-bit stereo frames whose samples count up from `first`.
std::vector<std::uint8_t> counting_frames(std::size_t frames, std::int16_t first = 0) {
  std::vector<std::uint8_t> bytes(frames * 4);
  for (std::size_t i = 0; i < frames * 2; ++i) {
    const auto sample = static_cast<std::uint16_t>(first + static_cast<std::int16_t>(i));
    bytes[2 * i] = static_cast<std::uint8_t>(sample & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(sample >> 8);
  }
  return bytes;
}

// What the stream gives, read whole, until it ends.
std::string read_to_end(ByteSource& stream) {
  std::string all;
  char buffer[4096];
  while (const std::size_t n = stream.read(buffer, sizeof buffer)) all.append(buffer, n);
  return all;
}

class PcAudioTest : public ::testing::Test {
 protected:
  void SetUp() override { test_data_dir(); }
  std::shared_ptr<FakeSound> sound = std::make_shared<FakeSound>();
  bool thread_ended() {
    return sound->locked<bool>([&] { return sound->gone; });
  }
};

TEST_F(PcAudioTest, AStartFailureIsReportedAndLogged) {
  sound->opened = Result<MixFormat>::fail("0x88890003");
  LogTail log;
  const PcAudioStart start = start_pc_audio(maker(sound));
  EXPECT_EQ(start.error, "0x88890003");
  EXPECT_FALSE(start.stream);
  EXPECT_TRUE(wait_until([&] { return thread_ended(); }));
  EXPECT_EQ(log.text().substr(20), FAILED + "0x88890003\n");
  EXPECT_FALSE(sound->stopped);
}

TEST_F(PcAudioTest, AThreadThatAnswersTooLateStopsAtOnce) {
  std::promise<void> late;
  std::shared_future<void> answer = late.get_future().share();
  sound->while_starting = [answer] { answer.wait(); };
  LogTail log;
  const PcAudioStart start = start_pc_audio(maker(sound), 200ms);
  EXPECT_EQ(start.error, "el audio no respondió");
  EXPECT_FALSE(start.stream);

  sound->endless = counting_frames(480);
  late.set_value();
  // Nobody reads, so the thread must not capture on.
  EXPECT_TRUE(wait_until([&] { return thread_ended(); }));
  EXPECT_EQ(count(log.text(), ENDED), 1);
}

TEST_F(PcAudioTest, StreamsTheConvertedSoundInChunksOfTenMilliseconds) {
  sound->opened = Result<MixFormat>::ok(MixFormat{44100, 2, 16});
  // 100 frames (400 bytes out) per packet, one packet per drain: a chunk is sent once at
  // least 1920 bytes are converted, that is after five packets.
  for (int i = 0; i < 10; ++i) sound->packets.push_back(counting_frames(100, static_cast<std::int16_t>(200 * i)));
  LogTail log;
  PcAudioStart start = start_pc_audio(maker(sound));
  ASSERT_TRUE(start.stream) << start.error;
  EXPECT_EQ(start.rate, 44100u);

  char buffer[65536];
  std::vector<std::size_t> reads;
  std::string all;
  while (all.size() < 4000) {
    const std::size_t n = start.stream->read(buffer, sizeof buffer);
    ASSERT_GT(n, 0u);
    reads.push_back(n);
    all.append(buffer, n);
  }
  EXPECT_EQ(reads, (std::vector<std::size_t>{2000, 2000}));  // a read never spans two chunks
  std::string expected;
  for (int i = 0; i < 10; ++i) {
    const auto frames = counting_frames(100, static_cast<std::int16_t>(200 * i));
    append_pcm_frames(expected, CapturedPacket{frames.data(), 100, false}, MixFormat{44100, 2, 16});
  }
  EXPECT_TRUE(all == expected);

  // A small buffer takes a chunk in several reads.
  sound->locked<int>([&] {
    for (int i = 0; i < 5; ++i) sound->packets.push_back(counting_frames(100));
    return 0;
  });
  std::string pieces;
  while (pieces.size() < 2000) pieces.append(buffer, start.stream->read(buffer, 700));
  EXPECT_EQ(pieces.size(), 2000u);

  start.stream.reset();
  EXPECT_TRUE(wait_until([&] { return thread_ended(); }));
  EXPECT_TRUE(sound->stopped);
  const std::string text = log.text();
  EXPECT_EQ(count(text, STARTED + "44100 Hz, 2 canales, 16 bits\n"), 1) << text;
  EXPECT_EQ(count(text, ENDED), 1) << text;
}

TEST_F(PcAudioTest, ASlowReaderHoldsAtMostAHundredChunks) {
  sound->endless = counting_frames(480);  // one chunk per pass
  auto chunks = std::make_shared<ChunkChannel>(PC_AUDIO_QUEUE_CHUNKS);
  auto start = std::make_shared<StartSignal>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread capture(capture_pc_audio, maker(sound), chunks, start, stop);

  // The 101st chunk is converted and waits for room; nothing more is taken from the device.
  ASSERT_TRUE(wait_until([&] { return sound->locked<int>([&] { return sound->packets_taken; }) == 101; }));
  std::this_thread::sleep_for(100ms);  // ten passes' time
  EXPECT_EQ(sound->locked<int>([&] { return sound->packets_taken; }), 101);
  EXPECT_EQ(chunks->queued(), 100u);

  // The reader leaving frees the waiting thread.
  LogTail log;
  { PcAudioStream leaving(chunks, stop); }
  capture.join();
  EXPECT_TRUE(sound->stopped);
  EXPECT_EQ(count(log.text(), ENDED), 1);
}

TEST_F(PcAudioTest, ADeviceFailureEndsTheStreamAfterWhatIsQueued) {
  sound->packets.push_back(counting_frames(480));
  sound->drains_before_failing = 3;
  LogTail log;
  PcAudioStart start = start_pc_audio(maker(sound));
  ASSERT_TRUE(start.stream);
  EXPECT_EQ(read_to_end(*start.stream).size(), 1920u);
  EXPECT_TRUE(wait_until([&] { return thread_ended(); }));
  EXPECT_FALSE(sound->stopped);
  const std::string text = log.text();
  EXPECT_EQ(count(text, FAILED + "0x88890004\n"), 1) << text;
  EXPECT_EQ(count(text, ENDED), 0) << text;
}

// GET /stream answers with the PC-sound stream of the test's device, as the router does.
class StreamServer {
 public:
  explicit StreamServer(SoundSourceMaker make) {
    server_ = HttpServer::listen(0);
    loop_ = std::thread([server = server_, make] {
      run_request_loop(*server, [make](HttpRequest& request) {
        PcAudioStart start = start_pc_audio(make);
        HeaderList headers = {make_header("Content-Type", "application/octet-stream"),
                              make_header("X-Hz", std::to_string(start.rate))};
        request.send_stream(200, headers, *start.stream);
      });
    });
  }
  ~StreamServer() {
    server_->close();
    loop_.join();
  }
  std::uint16_t port() const { return server_->port(); }

 private:
  std::shared_ptr<HttpServer> server_;
  std::thread loop_;
};

TEST_F(PcAudioTest, APageThatLeavesEndsItsCaptureWhileThePcIsSilent) {
  // A device that plays nothing gives no packets at all: without a write that fails, only the
  // server's look at the connection can tell that the page has gone.
  struct Case {
    const char* name;
    bool reset;  // the connection is reset rather than closed
  };
  for (const Case c : {Case{"closed", false}, Case{"reset", true}}) {
    SCOPED_TRACE(c.name);
    sound = std::make_shared<FakeSound>();
    StreamServer server(maker(sound));
    LogTail log;
    {
      namespace net = boost::asio;
      net::io_context io;
      net::ip::tcp::socket socket(io);
      socket.connect({net::ip::address_v4::loopback(), server.port()});
      net::write(socket, net::buffer(std::string("GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")));
      net::streambuf head;
      net::read_until(socket, head, "\r\n\r\n");
      EXPECT_NE(std::string(net::buffers_begin(head.data()), net::buffers_end(head.data())).find("X-Hz: 48000"),
                std::string::npos);
      ASSERT_FALSE(thread_ended());
      if (c.reset) socket.set_option(net::socket_base::linger(true, 0));
      socket.close();
    }
    EXPECT_TRUE(wait_until([&] { return thread_ended(); }));
    EXPECT_TRUE(sound->stopped);
    EXPECT_EQ(count(log.text(), ENDED), 1);
  }
}

}  // namespace
