/*
 * Passes sound chunks and the start report between two threads, each class with one mutex and one
 * condition. Changes are made under the mutex and announced after its release, so a woken thread
 * does not run straight into a held lock.
 */
#include "audio/chunk_channel.h"

#include <mutex>

bool ChunkChannel::send(std::string chunk) {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return receiver_gone_ || queue_.size() < capacity_; });
    if (receiver_gone_) return false;
    queue_.push_back(std::move(chunk));
  }
  changed_.notify_all();
  return true;
}

void ChunkChannel::close_sending() {
  {
    std::lock_guard lock(mutex_);
    sender_gone_ = true;
  }
  changed_.notify_all();
}

void ChunkChannel::close_receiving() {
  // Swapped out under the lock, the chunks are freed only after it is released.
  std::deque<std::string> dropped;
  {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
}

ChunkChannel::Outcome ChunkChannel::receive(std::string& chunk, std::chrono::milliseconds wait) {
  {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, wait, [&] { return sender_gone_ || !queue_.empty(); })) {
      return Outcome::NothingYet;
    }
    // The wait ended because of a chunk or a departed sender; an empty queue leaves only the
    // second, so queued chunks come out before the end.
    if (queue_.empty()) return Outcome::Ended;
    chunk = std::move(queue_.front());
    queue_.pop_front();
  }
  // A sender may be waiting for room.
  changed_.notify_all();
  return Outcome::Chunk;
}

std::size_t ChunkChannel::queued() {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void StartSignal::offer(StartReport report) {
  {
    std::lock_guard lock(mutex_);
    if (report_) return;
    report_ = std::move(report);
  }
  changed_.notify_all();
}

void StartSignal::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::optional<StartReport> StartSignal::wait(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  // The report stays in place, so a later wait returns it at once.
  changed_.wait_for(lock, wait, [&] { return report_ || closed_; });
  return report_;
}
