// The two hand-overs between a PC-sound capture thread and the request that streams its sound:
// the bounded queue of sound chunks, and the one report of how the capture started.
#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sys/slim_sync.h"

// A first-in-first-out queue of byte chunks with a fixed capacity, one sender and one receiver;
// either side may leave, and the other then learns of it.
class ChunkChannel {
 public:
  explicit ChunkChannel(std::size_t capacity) : capacity_(capacity) {}
  ChunkChannel(const ChunkChannel&) = delete;
  ChunkChannel& operator=(const ChunkChannel&) = delete;

  // Queues the chunk, waiting while the queue is full; false (the chunk dropped) once the
  // receiver has left.
  bool send(std::string chunk);
  // The sender has left: the receiver gets what is queued, then the end.
  void close_sending();
  // The receiver has left: queued chunks are dropped and every send fails, a waiting one too.
  void close_receiving();

  enum class Outcome { Chunk, Ended, NothingYet };
  // The next chunk into `chunk`; Ended once the sender has left and the queue is empty;
  // NothingYet when no chunk came within `wait`.
  Outcome receive(std::string& chunk, std::chrono::milliseconds wait);

  // Chunks waiting to be received.
  std::size_t queued();

 private:
  const std::size_t capacity_;
  SlimMutex mutex_;
  SlimCondition changed_;
  std::deque<std::string> queue_;
  bool sender_gone_ = false;
  bool receiver_gone_ = false;
};

// How a capture started: its sample rate, or why it could not start.
struct StartReport {
  std::uint32_t rate = 0;
  std::string error;  // empty on success
};

// Carries one StartReport from the capture thread to the request that waits for it.
class StartSignal {
 public:
  // Only the first report counts; it is dropped when nobody waits any more.
  void offer(StartReport report);
  // The capture thread has ended; a waiter without a report stops waiting.
  void close();
  // The report, or nothing when none came within `wait` or the thread ended without one.
  std::optional<StartReport> wait(std::chrono::milliseconds wait);

 private:
  SlimMutex mutex_;
  SlimCondition changed_;
  std::optional<StartReport> report_;
  bool closed_ = false;
};
