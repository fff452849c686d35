// The PC's own sound as it plays, captured on a thread of its own and streamed to the page
// through GET /api/audio as raw PCM: signed 16-bit little-endian samples, left and right
// interleaved, at the rate of the device's mix format.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/chunk_channel.h"
#include "audio/pcm_frames.h"
#include "http/request.h"  // ByteSource
#include "sys/result.h"

// Chunks queued for a reader at most (about a second of sound at 48 kHz).
constexpr std::size_t PC_AUDIO_QUEUE_CHUNKS = 100;
// A chunk goes to the reader once this much is converted (480 frames, 10 ms at 48 kHz).
constexpr std::size_t PC_AUDIO_CHUNK_BYTES = 1920;
// How long a start waits for the capture thread's report.
constexpr std::chrono::milliseconds PC_AUDIO_START_WAIT = std::chrono::seconds(5);
// The capture thread's pause between two drains of the device.
constexpr std::chrono::milliseconds PC_AUDIO_POLL = std::chrono::milliseconds(10);

// One open capture of the PC's sound, made and used on its capture thread only. Failures are
// kept as one line of text (error()).
class SoundSource {
 public:
  virtual ~SoundSource() = default;  // lets go of the device
  // Opens the device and starts capturing; its mix format, or the error text.
  virtual Result<MixFormat> start() = 0;
  // Frames of the next waiting packet, 0 when none waits; nothing on failure.
  virtual std::optional<std::uint32_t> next_packet_frames() = 0;
  // The next packet, to be given back with release_packet; nothing on failure.
  virtual std::optional<CapturedPacket> get_packet() = 0;
  virtual bool release_packet(std::uint32_t frames) = 0;
  // Stops capturing (after start succeeded); its result is not looked at.
  virtual void stop() = 0;
  // What the last failure was, as one line.
  virtual std::string error() const = 0;
};

// Makes the source on the capture thread (a device may need per-thread set-up first).
using SoundSourceMaker = std::function<std::unique_ptr<SoundSource>()>;

// The reading end of one capture, owned by the response that streams it. Destroying it stops
// the capture thread.
class PcAudioStream final : public ByteSource {
 public:
  PcAudioStream(std::shared_ptr<ChunkChannel> chunks, std::shared_ptr<std::atomic<bool>> stop)
      : chunks_(std::move(chunks)), stop_(std::move(stop)) {}
  ~PcAudioStream() override;
  PcAudioStream(const PcAudioStream&) = delete;
  PcAudioStream& operator=(const PcAudioStream&) = delete;

  std::size_t read(char* buffer, std::size_t capacity) override;
  std::optional<std::size_t> read_within(char* buffer, std::size_t capacity,
                                         std::chrono::milliseconds wait) override;

 private:
  friend std::optional<std::size_t> read_pc_audio(PcAudioStream&, char*, std::size_t,
                                                   std::chrono::milliseconds);
  friend void close_pc_audio_stream(PcAudioStream&);
  std::shared_ptr<ChunkChannel> chunks_;
  std::string chunk_;        // the chunk being handed out
  std::size_t position_ = 0;  // how much of it is handed out
  std::shared_ptr<std::atomic<bool>> stop_;
  bool closed_ = false;
};

// Copies what is left of the current chunk, or of the next one once it comes, into the buffer
// (never from two chunks at once): the count, 0 at the end of the stream, nothing when no
// chunk came within `wait`.
std::optional<std::size_t> read_pc_audio(PcAudioStream& stream, char* buffer, std::size_t capacity,
                                         std::chrono::milliseconds wait);

// Sets the stop flag first, then leaves the channel (a capture thread waiting for room then
// fails its send and ends). Runs once, when the stream is destroyed.
void close_pc_audio_stream(PcAudioStream& stream);

// The capture thread's body: starts the source and reports the rate (or the error) on `start`,
// then every 10 ms drains the source's packets into 16-bit stereo and queues them in chunks of
// at least PC_AUDIO_CHUNK_BYTES, until the stop flag is set or the reader has left. Logs its
// start, its failure or its end under "[AUDIO]".
void capture_pc_audio(const SoundSourceMaker& make_source, std::shared_ptr<ChunkChannel> chunks,
                      std::shared_ptr<StartSignal> start, std::shared_ptr<std::atomic<bool>> stop);

struct PcAudioStart {
  std::uint32_t rate = 0;              // the device's sample rate, on success
  std::unique_ptr<ByteSource> stream;  // 16-bit stereo PCM until the capture ends
  std::string error;                   // set on failure
};

// Starts a capture thread on the source and waits up to `start_wait` for its report: the rate
// and the stream, or the error text ("el audio no respondió" when the thread did not answer).
PcAudioStart start_pc_audio(SoundSourceMaker make_source,
                            std::chrono::milliseconds start_wait = PC_AUDIO_START_WAIT);

// The same on this PC's sound output (pc_sound_source_win.cpp).
PcAudioStart start_pc_audio();
