/*
 * Captures the PC's sound on one thread and hands it to a reader on another. The capture thread
 * makes the source, reports its rate through the StartSignal, then converts packets and sends them
 * through the ChunkChannel. start_pc_audio waits for that report and wraps the channel and the
 * stop flag in a stream, whose reads empty the channel. These objects are held by shared pointers,
 * so either side may end first.
 */
#include "audio/pc_audio.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "base/log.h"
#include "sys/detached.h"

namespace {

// The converted sound is reserved this large at first, so a chunk rarely grows.
constexpr std::size_t OUTPUT_RESERVE = 16 * 1024;
// A blocking read checks again this often that the stream has not been closed.
constexpr std::chrono::milliseconds BLOCKING_READ_STEP = std::chrono::seconds(1);

void log_failure(const std::string& text) {
  log_line("[AUDIO] no se pudo capturar el audio de la PC: " + text);
}

// Converts every waiting packet into `out`; false when the device fails.
bool drain_packets(SoundSource& source, const MixFormat& format, std::string& out) {
  while (true) {
    const std::optional<std::uint32_t> frames = source.next_packet_frames();
    if (!frames) return false;
    // Zero frames is success, the device being drained for now; only an empty optional means
    // failure.
    if (*frames == 0) return true;
    const std::optional<CapturedPacket> packet = source.get_packet();
    if (!packet) return false;
    append_pcm_frames(out, *packet, format);
    // The packet is given back only after its frames are converted, and before the next one is
    // asked for.
    if (!source.release_packet(packet->frames)) return false;
  }
}

std::string fresh_output() {
  std::string out;
  out.reserve(OUTPUT_RESERVE);
  return out;
}

}  // namespace

void capture_pc_audio(const SoundSourceMaker& make_source, std::shared_ptr<ChunkChannel> chunks,
                      std::shared_ptr<StartSignal> start, std::shared_ptr<std::atomic<bool>> stop) {
  // However the thread ends, the reader gets the end of the stream and a waiting start its
  // answer.
  struct Leaving {
    // Plain references are enough: the shared pointers are parameters and outlive this local.
    ChunkChannel& chunks;
    StartSignal& start;
    ~Leaving() {
      chunks.close_sending();
      start.close();
    }
  } leaving{*chunks, *start};

  // Declared after `leaving`, the source is destroyed before it, so the device is let go before
  // the reader sees the end.
  std::unique_ptr<SoundSource> source = make_source();
  const Result<MixFormat> format = source->start();
  if (!format) {
    log_failure(format.error);
    start->offer({0, format.error});
    return;
  }
  log_line("[AUDIO] capturando el audio de la PC: " + std::to_string(format.value->rate) + " Hz, " +
           std::to_string(format.value->channels) + " canales, " +
           std::to_string(format.value->bits) + " bits");
  start->offer({format.value->rate, {}});

  std::string out = fresh_output();
  while (!stop->load()) {
    std::this_thread::sleep_for(PC_AUDIO_POLL);
    if (!drain_packets(*source, *format.value, out)) {
      // The device failed: its objects go without a stop; the reader gets what is queued.
      const std::string error = source->error();
      source.reset();
      log_failure(error);
      start->offer({0, error});
      return;
    }
    // At 48 kHz a 10 ms pause brings about 480 frames of 4 bytes, or 1920 bytes: roughly one chunk
    // a round. A smaller amount stays in `out` and grows in the next round.
    if (out.size() >= PC_AUDIO_CHUNK_BYTES) {
      // Blocks while 100 chunks are queued, so a slow reader holds up the draining too. False
      // means the reader has left.
      if (!chunks->send(std::exchange(out, fresh_output()))) break;
    }
  }
  // Reached by the stop flag and by a departed reader alike, in both cases after a successful
  // start.
  source->stop();
  log_line("[AUDIO] terminó la captura del audio de la PC");
}

PcAudioStart start_pc_audio(SoundSourceMaker make_source, std::chrono::milliseconds start_wait) {
  auto chunks = std::make_shared<ChunkChannel>(PC_AUDIO_QUEUE_CHUNKS);
  auto start = std::make_shared<StartSignal>();
  auto stop = std::make_shared<std::atomic<bool>>(false);
  PcAudioStart result;
  if (!start_detached(capture_pc_audio, std::move(make_source), chunks, start, stop)) {
    result.error = "el audio no respondió";
    return result;
  }
  const std::optional<StartReport> report = start->wait(start_wait);
  // No report means that the time ran out or that the thread ended without one; both get the same
  // text.
  if (!report || !report->error.empty()) {
    result.error = report ? report->error : "el audio no respondió";
    // A thread that starts late stops at once instead of capturing for nobody.
    stop->store(true);
    chunks->close_receiving();
    return result;
  }
  result.rate = report->rate;
  result.stream = std::make_unique<PcAudioStream>(chunks, stop);
  return result;
}

std::optional<std::size_t> read_pc_audio(PcAudioStream& stream, char* buffer, std::size_t capacity,
                                         std::chrono::milliseconds wait) {
  // A new chunk is fetched only when the last is used up: with a 1500-byte buffer, a 1920-byte
  // chunk comes out as 1500 and then 420.
  if (stream.position_ >= stream.chunk_.size()) {
    std::string next;
    switch (stream.chunks_->receive(next, wait)) {
      case ChunkChannel::Outcome::NothingYet:
        return std::nullopt;
      case ChunkChannel::Outcome::Ended:
        return 0;
      case ChunkChannel::Outcome::Chunk:
        break;
    }
    stream.chunk_ = std::move(next);
    stream.position_ = 0;
  }
  // The capacity must not be 0, because a count of 0 tells the caller that the stream has ended.
  const std::size_t n = std::min(capacity, stream.chunk_.size() - stream.position_);
  std::memcpy(buffer, stream.chunk_.data() + stream.position_, n);
  stream.position_ += n;
  return n;
}

void close_pc_audio_stream(PcAudioStream& stream) {
  // A second call does nothing, so the destructor may follow an earlier close.
  if (stream.closed_) return;
  stream.closed_ = true;
  stream.stop_->store(true);
  stream.chunks_->close_receiving();
  stream.chunk_.clear();
  stream.position_ = 0;
}

PcAudioStream::~PcAudioStream() { close_pc_audio_stream(*this); }

std::size_t PcAudioStream::read(char* buffer, std::size_t capacity) {
  while (true) {
    // Only an empty result repeats the wait; the 0 at the end of the stream is returned at once.
    if (const auto n = read_pc_audio(*this, buffer, capacity, BLOCKING_READ_STEP)) return *n;
  }
}

std::optional<std::size_t> PcAudioStream::read_within(char* buffer, std::size_t capacity,
                                                      std::chrono::milliseconds wait) {
  return read_pc_audio(*this, buffer, capacity, wait);
}
